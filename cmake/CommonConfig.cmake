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

# Time limit of one test case (seconds) by label, sized for the slowest case of each kind on a loaded 2-core
# machine running two tests at once; a test with several labels gets the longest of its labels' limits.
set(QUILLMART_TEST_TIMEOUT_unit 60)
set(QUILLMART_TEST_TIMEOUT_ui 180)
set(QUILLMART_TEST_TIMEOUT_integration 300)
set(QUILLMART_TEST_TIMEOUT_wine 600)
set(QUILLMART_TEST_TIMEOUT_package 900)

# quillmart_test_timeout(out labels...): the time limit for a test with these labels.
function(quillmart_test_timeout out)
    set(limit 0)
    foreach(label ${ARGN})
        if(NOT DEFINED QUILLMART_TEST_TIMEOUT_${label})
            message(FATAL_ERROR "Test label '${label}' has no time limit (set QUILLMART_TEST_TIMEOUT_${label})")
        endif()
        if(QUILLMART_TEST_TIMEOUT_${label} GREATER limit)
            set(limit ${QUILLMART_TEST_TIMEOUT_${label}})
        endif()
    endforeach()
    if(limit EQUAL 0)
        message(FATAL_ERROR "A test needs at least one label")
    endif()
    set(${out} ${limit} PARENT_SCOPE)
endfunction()

# quillmart_add_test(name SOURCES ... LINKS ... LABELS ... [RESOURCE_LOCK ...]): one gtest program whose test
# cases are registered with CTest one by one. LABELS name the kind (unit, ui, integration, ...) and set the time
# limit; RESOURCE_LOCK names what the cases share with other tests (a fixed port, a folder) so that `ctest -j`
# never runs two of them at once. Every case needs the run's test CA (the TestCA fixture, see tests/).
function(quillmart_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS;RESOURCE_LOCK" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE quillmart_common_config quillmart_testsupport ${ARG_LINKS})
    quillmart_test_timeout(timeout ${ARG_LABELS})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
    # gtest_discover_tests flattens list-valued properties (several labels, several variables), so the properties
    # are set by a script of our own that ctest reads after the discovered cases.
    set(environment "QT_QPA_PLATFORM=offscreen" "QUILLMART_TEST_CA_DIR=${QUILLMART_TEST_CA_DIR}")
    set(properties "ENVIRONMENT [==[${environment}]==] LABELS [==[${ARG_LABELS}]==] TIMEOUT ${timeout}")
    string(APPEND properties " FIXTURES_REQUIRED test_ca")
    if(ARG_RESOURCE_LOCK)
        string(APPEND properties " RESOURCE_LOCK [==[${ARG_RESOURCE_LOCK}]==]")
    endif()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
    file(WRITE ${script} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ${properties})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# quillmart_skip_folder(path): a folder (relative to the calling CMakeLists.txt) left out on purpose in this
# configuration, such as tests/ with QUILLMART_BUILD_TESTS off.
function(quillmart_skip_folder path)
    get_filename_component(folder ${path} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY QUILLMART_SKIPPED_FOLDERS ${folder})
endfunction()

function(_quillmart_added_folders dir out)
    get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
    set(all ${dir})
    foreach(sub ${subdirs})
        _quillmart_added_folders(${sub} more)
        list(APPEND all ${more})
    endforeach()
    set(${out} ${all} PARENT_SCOPE)
endfunction()

# quillmart_check_folders(root...): every folder with a CMakeLists.txt under the given roots must be added by the
# nearest folder above it that has one (or be skipped with quillmart_skip_folder). Folders are listed by name in
# the CMakeLists.txt files; this check only makes sure a renamed or new folder cannot drop out of the build
# without anyone noticing.
function(quillmart_check_folders)
    _quillmart_added_folders(${PROJECT_SOURCE_DIR} added)
    get_property(skipped GLOBAL PROPERTY QUILLMART_SKIPPED_FOLDERS)
    set(missing "")
    foreach(root ${ARGN})
        file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${root}/CMakeLists.txt)
        foreach(list_file ${lists})
            get_filename_component(folder ${list_file} DIRECTORY)
            set(parent ${folder})
            while(NOT parent STREQUAL PROJECT_SOURCE_DIR)
                get_filename_component(parent ${parent} DIRECTORY)
                if(EXISTS ${parent}/CMakeLists.txt)
                    break()
                endif()
            endwhile()
            if(NOT folder IN_LIST added AND parent IN_LIST added AND NOT folder IN_LIST skipped)
                file(RELATIVE_PATH rel_folder ${PROJECT_SOURCE_DIR} ${folder})
                file(RELATIVE_PATH rel_parent ${PROJECT_SOURCE_DIR} ${parent})
                if(rel_parent)
                    string(APPEND rel_parent "/")
                endif()
                list(APPEND missing "${rel_folder} (add it in ${rel_parent}CMakeLists.txt)")
            endif()
        endforeach()
    endforeach()
    if(missing)
        list(JOIN missing "\n  " text)
        message(FATAL_ERROR "Folders with a CMakeLists.txt that are not part of the build:\n  ${text}")
    endif()
endfunction()
