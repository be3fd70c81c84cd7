# Compiler launcher, linker and warnings shared by every target.
find_program(FC_CCACHE ccache)
if(FC_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${FC_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${FC_CCACHE})
endif()

find_program(FC_MOLD mold)
if(FC_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra)
option(FC_WERROR "Treat warnings as errors" ON)
if(FC_WERROR)
  add_compile_options(-Werror)
endif()
