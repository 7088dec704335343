# visaro-cli xor: batch runs of the engine on the XOR problem.
target_sources(visaro-cli PRIVATE XorCommand.cpp uXorProblem.h)
target_link_libraries(visaro-cli PRIVATE visaro_report)
