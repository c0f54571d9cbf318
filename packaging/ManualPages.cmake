# q58_install_manual(<page>...): manual pages named <name>.<section>, relative to the calling
# folder (or absolute), compressed as Debian wants them (gzip -9n) and installed into their
# section. Included before the folders, so that each program installs its own page.
include(GNUInstallDirs)

function(q58_install_manual)
    foreach(page IN LISTS ARGN)
        get_filename_component(source ${page} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        get_filename_component(name ${page} NAME)
        string(REGEX MATCH "[1-9]$" section ${name})
        if(NOT section)
            message(FATAL_ERROR "q58_install_manual: ${page} does not end in its section")
        endif()
        set(compressed ${CMAKE_CURRENT_BINARY_DIR}/man/${name}.gz)
        add_custom_command(OUTPUT ${compressed}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/man
            COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${source} ${compressed}
            DEPENDS ${source}
            VERBATIM)
        add_custom_target(q58_manual_${name} ALL DEPENDS ${compressed})
        install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
    endforeach()
endfunction()
