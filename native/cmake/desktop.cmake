# The desktop window: GTK 3 with WebKitGTK 4.1 hosts the page.
#
# TESSARY_DEV_BUILD makes a development build, whose window loads the page from the front end's
# development server (http://localhost:5173/) instead of the files embedded in the program.

pkg_check_modules(WEBKIT2GTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
target_link_libraries(tessary_core PUBLIC PkgConfig::WEBKIT2GTK)

option(TESSARY_DEV_BUILD "Load the page from the development server on port 5173" OFF)
if(TESSARY_DEV_BUILD)
    target_compile_definitions(tessary_core PRIVATE TESSARY_DEV_BUILD=1)
endif()

# The window's end-to-end test looks at the X display directly (windows, titles, pixels); the test
# target is made later in this directory, so the link is deferred to its end.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
function(tessary_link_desktop_test)
    if(TARGET test_desktop)
        target_link_libraries(test_desktop PRIVATE PkgConfig::X11)
    endif()
endfunction()
cmake_language(DEFER CALL tessary_link_desktop_test)
