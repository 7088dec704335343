# Warnings every target of the project is built with.
add_library(visaro_warnings INTERFACE)
target_compile_options(visaro_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual>
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)

# Intermediate results the code rounds to float must stay rounded: no
# contraction of a*b+c into a fused multiply-add, no x87 excess precision.
add_library(visaro_exact_float INTERFACE)
target_compile_options(visaro_exact_float INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-ffp-contract=off>)
