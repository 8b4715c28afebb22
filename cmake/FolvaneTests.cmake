# One GoogleTest program per folder under tests/ that holds sources, linked
# to the library that owns the same folder under src/.

# The stand-in web server runs on a thread of its own over Qt Network.
add_library(fv_test_support STATIC ${CMAKE_SOURCE_DIR}/tests/support/TestSupport.cpp
                                   ${CMAKE_SOURCE_DIR}/tests/support/StandInServer.cpp
                                   ${CMAKE_SOURCE_DIR}/tests/support/InterfaceFileCheck.cpp
                                   ${CMAKE_SOURCE_DIR}/tests/support/DiskFaults.cpp
                                   ${CMAKE_SOURCE_DIR}/tests/support/ChildMode.cpp)
# An object of its own: the disk faults' interposed system calls reach only
# the test programs that use them.
set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/support/DiskFaults.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_include_directories(fv_test_support PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(fv_test_support PUBLIC fv_core Qt6::Network GTest::gtest)
target_compile_options(fv_test_support PRIVATE -O0)
fv_use_pch(fv_test_support)

# The libraries lib uses, directly or through others, and lib itself.
function(fv_closure lib out)
    set(todo ${lib})
    set(seen "")
    while(todo)
        list(POP_FRONT todo dep)
        if(dep IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${dep})
        list(APPEND todo ${FV_USES_${dep}})
    endwhile()
    set(${out} "${seen}" PARENT_SCOPE)
endfunction()

# The application object a library's tests need: WIDGETS where the library
# reaches Qt Widgets (a QApplication), GUI where it reaches only Qt Gui (a
# QGuiApplication: pictures, fonts, no windows), empty for a core one.
function(fv_gui_kind lib out)
    fv_closure(${lib} closure)
    set(kind "")
    foreach(dep IN LISTS closure)
        if(FV_EXTERNAL_${dep} MATCHES "Qt6::(Widgets|PrintSupport|WebEngineWidgets)")
            set(${out} WIDGETS PARENT_SCOPE)
            return()
        elseif(FV_EXTERNAL_${dep} MATCHES "Qt6::Gui")
            set(kind GUI)
        endif()
    endforeach()
    set(${out} "${kind}" PARENT_SCOPE)
endfunction()

# The test programs that also run on a screen scaled by 2.
set(FV_TESTS_AT_RATIO_2 tests_ui_controls tests_ui_shared)

function(fv_define_tests testroot)
    file(GLOB_RECURSE all RELATIVE ${testroot} CONFIGURE_DEPENDS ${testroot}/*.cpp)
    set(folders "")
    foreach(rel IN LISTS all)
        get_filename_component(dir ${rel} DIRECTORY)
        if(dir MATCHES "^(support|build)" OR dir MATCHES "/(data|helpers)(/|$)")
            continue()
        endif()
        list(APPEND folders ${dir})
    endforeach()
    list(REMOVE_DUPLICATES folders)

    foreach(folder IN LISTS folders)
        file(GLOB sources CONFIGURE_DEPENDS ${testroot}/${folder}/*.cpp)
        string(REPLACE "/" "_" name "tests_${folder}")
        fv_owner_of("${folder}/x" lib)
        if(NOT lib OR NOT TARGET ${lib})
            message(FATAL_ERROR "tests/${folder} has no library under src/${folder}")
        endif()
        add_executable(${name} ${sources} ${testroot}/support/TestMain.cpp ${testroot}/support/TestServices.cpp)
        target_link_libraries(${name} PRIVATE ${lib} fv_test_support GTest::gtest GTest::gmock)
        fv_gui_kind(${lib} gui)
        if(gui STREQUAL "WIDGETS")
            target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test)
            target_compile_definitions(${name} PRIVATE FV_TEST_GUI=1)
        elseif(gui STREQUAL "GUI")
            target_link_libraries(${name} PRIVATE Qt6::Gui Qt6::Test)
            target_compile_definitions(${name} PRIVATE FV_TEST_DRAWING=1)
        endif()
        # The window, pane and shell tests fail when the event-loop thread
        # touches a file while it handles an event (support/InterfaceFileCheck.h).
        if(name MATCHES "^tests_(ui_|shell)")
            target_compile_definitions(${name} PRIVATE FV_TEST_FILE_CHECK=1)
        endif()
        # The program's services (tests/support/TestServices.cpp): the Qt
        # picture service where the library reaches Qt Gui, as in the
        # program (a library with pictures of its own but no use of core/gui,
        # the e-book readers, gets core/gui for it).
        fv_closure(${lib} closure)
        if(gui)
            target_compile_definitions(${name} PRIVATE FV_TEST_PICTURES=1)
            if(NOT fv_core_gui IN_LIST closure)
                target_link_libraries(${name} PRIVATE fv_core_gui)
            endif()
        endif()
        # Programs that may show book pages register the web engine's scheme first.
        if(fv_ui_reader IN_LIST closure)
            target_compile_definitions(${name} PRIVATE FV_TEST_BOOK_PAGES=1)
        elseif(fv_ui_shared IN_LIST closure)
            # Web pages (the store's, the engine's module loaded by a test):
            # the engine's switches before the application object.
            target_compile_definitions(${name} PRIVATE FV_TEST_WEB_PAGES=1)
        endif()
        # The web engine is a module the windows load on first use, and so
        # are the PDF libraries and TLS: built before the programs that may
        # show web pages, open a PDF or fetch over TLS run. The engine's own
        # tests look into its views, and so link the engine (the program
        # never does).
        if((fv_ui_shared IN_LIST closure OR fv_ebook IN_LIST closure OR fv_http IN_LIST closure) AND FV_LOADED_MODULES)
            add_dependencies(${name} ${FV_LOADED_MODULES})
        endif()
        # The archive fixtures are written with libarchive, which the
        # libraries read through their module only.
        if(fv_ebook IN_LIST closure)
            target_link_libraries(${name} PRIVATE PkgConfig::LibArchive)
        endif()
        # The discovery tests make PDFs of their own with qpdf.
        if(lib STREQUAL "fv_staging")
            target_link_libraries(${name} PRIVATE qpdf::libqpdf)
        endif()
        if(lib STREQUAL "fv_ui_reader" OR lib STREQUAL "fv_ui_web")
            target_link_libraries(${name} PRIVATE Qt6::WebEngineWidgets)
        endif()
        target_compile_definitions(${name} PRIVATE
            FV_TEST_DATA_DIR="${testroot}/${folder}/data"
            FV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
        # Tests build without optimisation: they compile fast and debug well.
        target_compile_options(${name} PRIVATE -O0)
        fv_use_pch(${name})
        gtest_discover_tests(${name}
            DISCOVERY_MODE PRE_TEST
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            DISCOVERY_TIMEOUT 60)
        # The drawn controls and what the windows share must draw right on a
        # screen of a device pixel ratio of 2 too: their tests run once more
        # with the screen scaled ("<test>@2x"; the test program sets the
        # offscreen platform, one environment entry being all a discovered
        # test takes).
        if(name IN_LIST FV_TESTS_AT_RATIO_2)
            gtest_discover_tests(${name}
                DISCOVERY_MODE PRE_TEST
                TEST_SUFFIX "@2x"
                PROPERTIES ENVIRONMENT "QT_SCALE_FACTOR=2"
                DISCOVERY_TIMEOUT 60)
        endif()
    endforeach()

    # Process tests start the built programs: they need them first.
    if(TARGET tests_citation)
        add_dependencies(tests_citation FolvaneCitationEngine)
    endif()
    # The book services' citations run the engine built beside them.
    if(TARGET tests_services)
        add_dependencies(tests_services FolvaneCitationEngine FolvanePluginRunner)
    endif()
    # The forms' web searches run their plugins in the runner built beside them.
    if(TARGET tests_ui_forms)
        add_dependencies(tests_ui_forms FolvanePluginRunner)
    endif()

    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME Layering.NoSourceIncludesAHigherLayer
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_layers.py
                ${CMAKE_SOURCE_DIR}/cmake/layers.txt ${CMAKE_SOURCE_DIR}/src)
    # The check itself must catch a lower layer that includes a higher one.
    add_test(NAME Layering.CatchesAnIncludeOfAHigherLayer
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_layers.py
                ${testroot}/build/data/bad/layers.txt ${testroot}/build/data/bad/src)
    set_tests_properties(Layering.CatchesAnIncludeOfAHigherLayer PROPERTIES
        PASS_REGULAR_EXPRESSION "core/Low.h \\(fv_core\\) includes core/gui/Picture.h")
    # Every use a row of the table declares is one its sources need.
    add_test(NAME Layering.NoRowDeclaresAUseNoSourceNeeds
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_layers.py --uses
                ${CMAKE_SOURCE_DIR}/cmake/layers.txt ${CMAKE_SOURCE_DIR}/src)
    # ... and catches one that is not, and only that one: a use included
    # directly though another use brings it too, and the uses of a row
    # without sources yet, are not faults.
    add_test(NAME Layering.CatchesAUseNoSourceNeeds
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_layers.py --uses
                ${testroot}/build/data/unused/layers.txt ${testroot}/build/data/unused/src)
    set_tests_properties(Layering.CatchesAUseNoSourceNeeds PROPERTIES
        PASS_REGULAR_EXPRESSION "^fv_model declares fv_platform, which none of its sources needs\n1 unneeded use")
    # The check says how it is called, and refuses a call it cannot run
    # with a line that says why, not a Python traceback.
    set(calls
        "SaysHowItIsCalled|--help|usage: check_layers.py \\[-h\\] \\[--uses\\] table srcroot"
        "RefusesACallWithoutItsFolders|--uses|check_layers.py: error: the following arguments are required: table, srcroot"
        "RefusesAnUnknownOption|--bogus,${CMAKE_SOURCE_DIR}/cmake/layers.txt,${CMAKE_SOURCE_DIR}/src|check_layers.py: error: unrecognized arguments: --bogus"
        "RefusesAMissingTable|${testroot}/build/data/none.txt,${CMAKE_SOURCE_DIR}/src|check_layers.py: error: no table of libraries at .*none.txt"
        "RefusesAMissingSourceFolder|${CMAKE_SOURCE_DIR}/cmake/layers.txt,${testroot}/build/data/none|check_layers.py: error: no folder of sources at .*none")
    foreach(row IN LISTS calls)
        string(REPLACE "|" ";" row "${row}")
        string(REPLACE "," ";" row "${row}")
        list(POP_FRONT row name)
        list(POP_BACK row expected)
        add_test(NAME Layering.${name}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_layers.py ${row})
        set_tests_properties(Layering.${name} PROPERTIES
            PASS_REGULAR_EXPRESSION "${expected}" FAIL_REGULAR_EXPRESSION "Traceback")
    endforeach()
    # The web engine is a module loaded on first use: the program itself
    # loads none of the engine's libraries as it starts.
    if(TARGET Folvane)
        add_test(NAME Layering.TheProgramStartsWithoutTheWebEngine
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_program_libraries.py
                    $<TARGET_FILE:Folvane> "webengine")
        # Nor the PDF libraries (and what they bring: glib, cairo, the image
        # and font libraries poppler draws with), a module opened with the
        # first PDF.
        add_test(NAME Layering.TheProgramStartsWithoutThePdfLibraries
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_program_libraries.py
                    $<TARGET_FILE:Folvane> "poppler|qpdf|gobject|cairo")
        # Nor Qt Multimedia and the audio libraries, a module opened with
        # the first sound.
        add_test(NAME Layering.TheProgramStartsWithoutQtMultimedia
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_program_libraries.py
                    $<TARGET_FILE:Folvane> "multimedia|pulse")
        # Nor libarchive, libchm and libmobi (and what they bring: libxml2,
        # libarchive's crypto, ACL and compression libraries), a module
        # opened with the first archive or book read through them.
        add_test(NAME Layering.TheProgramStartsWithoutTheArchiveLibraries
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_program_libraries.py
                    $<TARGET_FILE:Folvane> "libarchive|libchm|libmobi|libxml2|libnettle|libacl|libbz2")
        # Nor hunspell, a module opened with the first dictionary.
        add_test(NAME Layering.TheProgramStartsWithoutHunspell
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_program_libraries.py
                    $<TARGET_FILE:Folvane> "hunspell")
        # Nor Qt Print Support, a module opened as a PDF view first prints.
        add_test(NAME Layering.TheProgramStartsWithoutQtPrintSupport
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_program_libraries.py
                    $<TARGET_FILE:Folvane> "printsupport|libcups")
        # Nor OpenSSL, a module opened with the first secure connection.
        add_test(NAME Layering.TheProgramStartsWithoutOpenSsl
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_program_libraries.py
                    $<TARGET_FILE:Folvane> "libssl|libcrypto")
    endif()
    # The library's readers compile, at the build's optimisation, without the
    # warning g++ 12 once gave there (a value of an optional it could not
    # see was set): the file alone, with its target's flags, warnings errors.
    add_test(NAME Build.LibraryReadersCompileWithoutAWarning
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_compiles_cleanly.py
                ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/src/library/AppLibraryReaders.cpp)
    # The headers that hold a library or a connection by reference, and
    # those once found leaning on what a neighbour included first, compile
    # alone: a source including one first needs nothing before it.
    add_test(NAME Build.HeadersCompileAlone
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_headers_alone.py
                ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/src
                --including library/AppDatabaseRef.h --including database/generic/SQLiteConnectionRef.h
                library/AppDatabaseRef.h database/generic/SQLiteConnectionRef.h library/TextIndexQuery.h
                ebook/pdf/view/ZNTPDFOutlineView.h ui/library/LibraryBookJobs.h)
    # The interface rows, against the real table: one planted fault per rule.
    set(planted
        "ControlIncludesTheLibrary|ui/controls/RatingControl.h \\(fv_ui_controls\\) includes library/AppDatabase.h"
        "WindowIncludesAnotherArea|ui/library/LibraryWindow.h \\(fv_ui_library\\) includes ui/forms/BookForm.h"
        "WindowIncludesTheSQLiteLayer|ui/forms/BookForm.cpp \\(fv_ui_forms\\) includes database/generic/ZNTDB.h \\(fv_database_generic\\), which it never includes"
        "BaseIncludesServices|base/AppPreference.h \\(fv_base\\) includes services/AppBookFiles.h")
    foreach(row IN LISTS planted)
        string(REPLACE "|" ";" row "${row}")
        list(GET row 0 name)
        list(GET row 1 expected)
        add_test(NAME Layering.Catches${name}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/check_layers.py
                    ${CMAKE_SOURCE_DIR}/cmake/layers.txt ${testroot}/build/data/ui_faults/src)
        set_tests_properties(Layering.Catches${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
    endforeach()
endfunction()
