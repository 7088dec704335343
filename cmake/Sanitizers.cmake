# VISARO_SANITIZE=ON (and VISARO_FUZZ=ON) builds everything with
# AddressSanitizer (LeakSanitizer included) and UndefinedBehaviorSanitizer,
# UB reports being fatal.
option(VISARO_SANITIZE "Build with ASan and UBSan" OFF)
if(VISARO_SANITIZE OR VISARO_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # GCC's flow analysis sees the sanitizers' checks as paths on which
  # variables stay unset (in std::regex, for one): false warnings only.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endif()
