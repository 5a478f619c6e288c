# demo_data: packs assets/001..005 into <build>/demo/resource/001..005 with morvessa-pack.
# assets/NNN.zip.list, when present, names the entries stored as ZIP records.
# A sub-folder "X.package" is a package held inside the archive: it is packed first into
# the entry "X.dat" (texture packages are archives themselves).
set(MORVESSA_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
set(demo_outputs "")

# Rooms are authored as text: assets/fields/rooms/X.json becomes X.qvf and X.fld, and
# assets/fields/fieldcommon.json the props model fieldcommon.qvf, all in resource/004
# (built into the build tree by morvessa-fieldbuild, then packed with assets/004).
set(demo_generated_004 "")
if(TARGET morvessa-fieldbuild)
    set(field_out ${CMAKE_BINARY_DIR}/demo-generated/004)
    file(GLOB room_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/fields/rooms/*.json)
    foreach(room ${room_sources})
        get_filename_component(stem ${room} NAME_WE)
        add_custom_command(OUTPUT ${field_out}/${stem}.qvf ${field_out}/${stem}.fld
            COMMAND $<TARGET_FILE:morvessa-fieldbuild> room ${room} ${field_out}
            DEPENDS morvessa-fieldbuild ${room}
            COMMENT "Building demo room ${stem}")
        list(APPEND demo_generated_004 ${field_out}/${stem}.qvf ${field_out}/${stem}.fld)
    endforeach()
    set(common_source ${CMAKE_SOURCE_DIR}/assets/fields/fieldcommon.json)
    if(EXISTS ${common_source})
        add_custom_command(OUTPUT ${field_out}/fieldcommon.qvf
            COMMAND ${CMAKE_COMMAND} -E make_directory ${field_out}
            COMMAND $<TARGET_FILE:morvessa-fieldbuild> common ${common_source}
                    ${field_out}/fieldcommon.qvf
            DEPENDS morvessa-fieldbuild ${common_source}
            COMMENT "Building the demo props model")
        list(APPEND demo_generated_004 ${field_out}/fieldcommon.qvf)
    endif()
endif()

if(TARGET morvessa-pack)
    foreach(n 001 002 003 004 005)
        set(src ${CMAKE_SOURCE_DIR}/assets/${n})
        set(generated ${demo_generated_${n}})
        if(NOT EXISTS ${src} AND NOT generated)
            continue()
        endif()
        file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${src}/*)
        list(APPEND inputs ${generated})
        set(out ${MORVESSA_DEMO_DIR}/resource/${n})
        set(zip_args "")
        if(EXISTS ${CMAKE_SOURCE_DIR}/assets/${n}.zip.list)
            set(zip_args --zip-list ${CMAKE_SOURCE_DIR}/assets/${n}.zip.list)
        endif()

        file(GLOB packages LIST_DIRECTORIES true CONFIGURE_DEPENDS ${src}/*.package)
        set(pack_from ${src})
        set(stage_commands "")
        if(packages OR generated)
            # Stage a copy with every package folder replaced by its packed entry and the
            # generated entries added.
            set(pack_from ${CMAKE_BINARY_DIR}/demo-stage/${n})
            list(APPEND stage_commands
                COMMAND ${CMAKE_COMMAND} -E rm -rf ${pack_from}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${pack_from})
            if(EXISTS ${src})
                list(APPEND stage_commands
                    COMMAND ${CMAKE_COMMAND} -E copy_directory ${src} ${pack_from})
            endif()
            if(generated)
                list(APPEND stage_commands
                    COMMAND ${CMAKE_COMMAND} -E copy ${generated} ${pack_from}/)
            endif()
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
