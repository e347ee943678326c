# One INTERFACE target that carries the language level, warnings and Qt defines for every own target.
add_library(quillmart_common_config INTERFACE)
target_compile_features(quillmart_common_config INTERFACE cxx_std_20)
target_compile_options(quillmart_common_config INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic>
    $<$<AND:$<CXX_COMPILER_ID:GNU,Clang>,$<BOOL:${QUILLMART_WERROR}>>:-Werror>
    $<$<CXX_COMPILER_ID:MSVC>:/W4 /permissive->)
target_compile_definitions(quillmart_common_config INTERFACE
    QT_USE_QSTRINGBUILDER
    QT_NO_URL_CAST_FROM_STRING
    QT_DISABLE_DEPRECATED_UP_TO=0x060000)
target_include_directories(quillmart_common_config INTERFACE ${PROJECT_SOURCE_DIR}/src)

# quillmart_add_library(name SOURCES ... LINKS ...): one library per source folder.
function(quillmart_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC quillmart_common_config ${ARG_LINKS})
endfunction()

# quillmart_add_test(name SOURCES ... LINKS ... [LABELS ...]): one gtest program registered with CTest.
function(quillmart_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE quillmart_common_config quillmart_testsupport ${ARG_LINKS})
    gtest_discover_tests(${name}
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${ARG_LABELS}"
        DISCOVERY_TIMEOUT 60)
endfunction()
