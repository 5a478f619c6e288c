# demo_data: packs assets/001..005 into <build>/demo/resource/001..005 with morvessa-pack.
# assets/NNN.zip.list, when present, names the entries stored as ZIP records.
# A sub-folder "X.package" is a package held inside the archive: it is packed first into
# the entry "X.dat" (texture packages are archives themselves).
# Generated data joins the sources before packing (in <build>/demo-gen/NNN): the sprite
# projects baked from assets/sprites/<project>.json (the ".ssbp" into archive 004, the
# painted cell maps into the texture package named for the project in archive 002) and the
# post effect's noise and vignette (the common package).
set(MORVESSA_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
set(MORVESSA_DEMO_GEN ${CMAKE_BINARY_DIR}/demo-gen)
# project:texture package of every sprite source.
set(MORVESSA_SPRITE_PROJECTS
    cha_00:character ene_000:enemy ene_010:enemy ene_020:enemy ene_030:enemy ene_050:enemy
    ui_gameover:ui)

set(demo_outputs "")
foreach(n 001 002 003 004 005)
    set(generated_${n} "")
    set(generated_packages_${n} "")
endforeach()

if(TARGET morvessa-ssbake AND TARGET morvessa-texgen)
    foreach(entry ${MORVESSA_SPRITE_PROJECTS})
        string(REPLACE ":" ";" fields ${entry})
        list(GET fields 0 project)
        list(GET fields 1 package)
        set(source ${CMAKE_SOURCE_DIR}/assets/sprites/${project}.json)
        set(baked ${MORVESSA_DEMO_GEN}/004/${project}.ssbp)
        set(images ${MORVESSA_DEMO_GEN}/002/${package}.package)
        add_custom_command(OUTPUT ${baked}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_GEN}/004 ${images}
            COMMAND $<TARGET_FILE:morvessa-ssbake> ${source} ${baked} --images ${images}
            DEPENDS morvessa-ssbake ${source}
            COMMENT "Baking sprite project ${project}")
        list(APPEND generated_004 ${baked})
        # The images come out of the same command.
        list(APPEND generated_002 ${baked})
        list(APPEND generated_packages_002 ${package})
    endforeach()
    set(common ${MORVESSA_DEMO_GEN}/002/common.package)
    add_custom_command(OUTPUT ${common}/noize.dds ${common}/vignette.dds
        COMMAND ${CMAKE_COMMAND} -E make_directory ${common}
        COMMAND $<TARGET_FILE:morvessa-texgen> noise 128 20240601 ${common}/noize.dds
        COMMAND $<TARGET_FILE:morvessa-texgen> vignette 256 ${common}/vignette.dds
        DEPENDS morvessa-texgen
        COMMENT "Making the post effect's textures")
    list(APPEND generated_002 ${common}/noize.dds ${common}/vignette.dds)
    list(APPEND generated_packages_002 common)
endif()

if(TARGET morvessa-pack)
    foreach(n 001 002 003 004 005)
        set(src ${CMAKE_SOURCE_DIR}/assets/${n})
        set(gen ${MORVESSA_DEMO_GEN}/${n})
        if(NOT EXISTS ${src} AND NOT generated_${n})
            continue()
        endif()
        set(inputs "")
        set(packages "")
        if(EXISTS ${src})
            file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${src}/*)
            file(GLOB source_packages LIST_DIRECTORIES true CONFIGURE_DEPENDS ${src}/*.package)
            foreach(package ${source_packages})
                get_filename_component(stem ${package} NAME_WE)
                list(APPEND packages ${stem})
            endforeach()
        endif()
        list(APPEND packages ${generated_packages_${n}})
        list(REMOVE_DUPLICATES packages)
        set(out ${MORVESSA_DEMO_DIR}/resource/${n})
        set(zip_args "")
        if(EXISTS ${CMAKE_SOURCE_DIR}/assets/${n}.zip.list)
            set(zip_args --zip-list ${CMAKE_SOURCE_DIR}/assets/${n}.zip.list)
        endif()

        set(pack_from ${src})
        set(stage_commands "")
        if(packages OR generated_${n})
            # Stage a copy of the sources with the generated files over them, and every
            # package folder replaced by its packed entry.
            set(pack_from ${CMAKE_BINARY_DIR}/demo-stage/${n})
            list(APPEND stage_commands
                COMMAND ${CMAKE_COMMAND} -E rm -rf ${pack_from}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${pack_from})
            if(EXISTS ${src})
                list(APPEND stage_commands
                    COMMAND ${CMAKE_COMMAND} -E copy_directory ${src} ${pack_from})
            endif()
            if(generated_${n})
                list(APPEND stage_commands
                    COMMAND ${CMAKE_COMMAND} -E copy_directory ${gen} ${pack_from})
            endif()
            foreach(stem ${packages})
                list(APPEND stage_commands
                    COMMAND $<TARGET_FILE:morvessa-pack> pack ${pack_from}/${stem}.package
                            ${pack_from}/${stem}.dat
                    COMMAND ${CMAKE_COMMAND} -E rm -rf ${pack_from}/${stem}.package)
            endforeach()
        endif()

        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_DIR}/resource
            ${stage_commands}
            COMMAND $<TARGET_FILE:morvessa-pack> pack ${pack_from} ${out} ${zip_args}
            DEPENDS morvessa-pack ${inputs} ${generated_${n}}
            COMMENT "Packing demo archive resource/${n}")
        list(APPEND demo_outputs ${out})
    endforeach()
endif()
add_custom_target(demo_data ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_DIR}
    DEPENDS ${demo_outputs})
