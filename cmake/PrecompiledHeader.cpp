// The unit that builds a shared precompiled header (cmake/Ferrolin.cmake, ferrolin_precompiled_header).
