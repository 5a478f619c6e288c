# demo_data: packs assets/001..005 into <build>/demo/resource/001..005 with morvessa-pack.
# assets/NNN.zip.list, when present, names the entries stored as ZIP records.
# A sub-folder "X.package" is a package held inside the archive: it is packed first into
# the entry "X.dat" (texture packages are archives themselves).
set(MORVESSA_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
set(demo_outputs "")
if(TARGET morvessa-pack)
    foreach(n 001 002 003 004 005)
        set(src ${CMAKE_SOURCE_DIR}/assets/${n})
        if(NOT EXISTS ${src})
            continue()
        endif()
        file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${src}/*)
        set(out ${MORVESSA_DEMO_DIR}/resource/${n})
        set(zip_args "")
        if(EXISTS ${CMAKE_SOURCE_DIR}/assets/${n}.zip.list)
            set(zip_args --zip-list ${CMAKE_SOURCE_DIR}/assets/${n}.zip.list)
        endif()

        file(GLOB packages LIST_DIRECTORIES true CONFIGURE_DEPENDS ${src}/*.package)
        set(pack_from ${src})
        set(stage_commands "")
        if(packages)
            # Stage a copy with every package folder replaced by its packed entry.
            set(pack_from ${CMAKE_BINARY_DIR}/demo-stage/${n})
            list(APPEND stage_commands
                COMMAND ${CMAKE_COMMAND} -E rm -rf ${pack_from}
                COMMAND ${CMAKE_COMMAND} -E copy_directory ${src} ${pack_from})
            foreach(package ${packages})
                get_filename_component(stem ${package} NAME_WE)
                get_filename_component(folder ${package} NAME)
                list(APPEND stage_commands
                    COMMAND ${CMAKE_COMMAND} -E rm -rf ${pack_from}/${folder}
                    COMMAND $<TARGET_FILE:morvessa-pack> pack ${package} ${pack_from}/${stem}.dat)
            endforeach()
        endif()

        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_DIR}/resource
            ${stage_commands}
            COMMAND $<TARGET_FILE:morvessa-pack> pack ${pack_from} ${out} ${zip_args}
            DEPENDS morvessa-pack ${inputs}
            COMMENT "Packing demo archive resource/${n}")
        list(APPEND demo_outputs ${out})
    endforeach()
endif()
add_custom_target(demo_data ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_DIR}
    DEPENDS ${demo_outputs})
