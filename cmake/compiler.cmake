# The language, warnings and sanitizers that every target of the project is built with.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

set(QVMJ2K_SANITIZERS "" CACHE STRING "Sanitizers to build with, as given to -fsanitize=")
if(QVMJ2K_SANITIZERS)
    add_compile_options(-fsanitize=${QVMJ2K_SANITIZERS} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${QVMJ2K_SANITIZERS})
endif()

add_library(project_options INTERFACE)
target_include_directories(project_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(project_options INTERFACE -Wall -Wextra -Wshadow -Werror)
if(WIN32)
    target_compile_definitions(project_options INTERFACE NOMINMAX)
endif()
