# demo_data: packs assets/001..005 into <build>/demo/resource/001..005 with morvessa-pack.
# assets/NNN.zip.list, when present, names the entries stored as ZIP records.
# A sub-folder "X.package" is a package held inside the archive: it is packed first into
# the entry "X.dat" (texture packages are archives themselves).
# Files that tools make at build time are written below <build>/demo-generated/NNN/ and
# laid over a staged copy of assets/NNN before packing (a generated "X.package/" file joins
# that package).
set(MORVESSA_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
set(MORVESSA_DEMO_GENERATED ${CMAKE_BINARY_DIR}/demo-generated)
set(demo_outputs "")

# ---- Generated data: each list names its files relative to demo-generated/. ----
set(demo_generated_files "")
set(demo_generated_depends "")
if(TARGET morvessa-fontbake AND TARGET morvessa-textcsv AND TARGET morvessa-demo-ui)
    set(message_source ${CMAKE_SOURCE_DIR}/assets/text/messages.txt)
    # The message text, as the game reads it (UTF-16LE).
    add_custom_command(OUTPUT ${MORVESSA_DEMO_GENERATED}/004/text.csv
        COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_GENERATED}/004
        COMMAND $<TARGET_FILE:morvessa-textcsv> ${message_source}
                ${MORVESSA_DEMO_GENERATED}/004/text.csv
        DEPENDS morvessa-textcsv ${message_source}
        COMMENT "Converting the demo message text")
    # The font: ASCII, every character of the messages, and the substitute that stands
    # for undecodable text.
    set(font_files /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
                   /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf)
    set(font_args "")
    foreach(font ${font_files})
        list(APPEND font_args --font ${font})
    endforeach()
    add_custom_command(OUTPUT ${MORVESSA_DEMO_GENERATED}/002/font.package/font.dat
        COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_GENERATED}/002/font.package
        COMMAND $<TARGET_FILE:morvessa-fontbake> ${font_args} --size 60 --page 1024
                --text ${message_source} --char 0x30FB
                --out ${MORVESSA_DEMO_GENERATED}/002/font.package/font.dat
        DEPENDS morvessa-fontbake ${message_source} ${font_files}
        COMMENT "Baking the demo font")
    set(ui_outputs "")
    foreach(f ui.package/ui_5551.dds ui.package/ui_etc.dds ui.package/ui_buttonkey.dds
              common.package/item.dds common.package/ui_itemsymbol.dds
              common.package/ui_warning.dds common.package/dialog_frame.dds
              effect.package/effect_glow.dds)
        list(APPEND ui_outputs ${MORVESSA_DEMO_GENERATED}/002/${f})
    endforeach()
    foreach(f dialog0.qvf dialog1.qvf balloon0.qvf balloon1.qvf balloon2.qvf balloon3.qvf
              effect.qvf)
        list(APPEND ui_outputs ${MORVESSA_DEMO_GENERATED}/004/${f})
    endforeach()
    add_custom_command(OUTPUT ${ui_outputs}
        COMMAND $<TARGET_FILE:morvessa-demo-ui> ${MORVESSA_DEMO_GENERATED}
        DEPENDS morvessa-demo-ui
        COMMENT "Drawing the demo UI textures and models")
    list(APPEND demo_generated_files ${MORVESSA_DEMO_GENERATED}/004/text.csv
         ${MORVESSA_DEMO_GENERATED}/002/font.package/font.dat ${ui_outputs})
endif()

# Rooms are authored as text: assets/fields/rooms/X.json becomes X.qvf and X.fld, and
# assets/fields/fieldcommon.json the props model fieldcommon.qvf, all in resource/004.
if(TARGET morvessa-fieldbuild)
    set(field_out ${MORVESSA_DEMO_GENERATED}/004)
    file(GLOB room_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/fields/rooms/*.json)
    foreach(room ${room_sources})
        get_filename_component(stem ${room} NAME_WE)
        add_custom_command(OUTPUT ${field_out}/${stem}.qvf ${field_out}/${stem}.fld
            COMMAND ${CMAKE_COMMAND} -E make_directory ${field_out}
            COMMAND $<TARGET_FILE:morvessa-fieldbuild> room ${room} ${field_out}
            DEPENDS morvessa-fieldbuild ${room}
            COMMENT "Building demo room ${stem}")
        list(APPEND demo_generated_files ${field_out}/${stem}.qvf ${field_out}/${stem}.fld)
    endforeach()
    set(common_source ${CMAKE_SOURCE_DIR}/assets/fields/fieldcommon.json)
    if(EXISTS ${common_source})
        add_custom_command(OUTPUT ${field_out}/fieldcommon.qvf
            COMMAND ${CMAKE_COMMAND} -E make_directory ${field_out}
            COMMAND $<TARGET_FILE:morvessa-fieldbuild> common ${common_source}
                    ${field_out}/fieldcommon.qvf
            DEPENDS morvessa-fieldbuild ${common_source}
            COMMENT "Building the demo props model")
        list(APPEND demo_generated_files ${field_out}/fieldcommon.qvf)
    endif()
endif()

# The boot and title pictures: logos and title backgrounds painted from their layered source
# by morvessa-picturebuild (the logo package and four textures of the UI package).
if(TARGET morvessa-picturebuild)
    set(picture_source ${CMAKE_SOURCE_DIR}/assets/pictures/boot_and_title.json)
    set(picture_fonts serif=/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
                      serif-bold=/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
                      sans=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
                      sans-bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
    set(picture_args "")
    set(picture_font_files "")
    foreach(font ${picture_fonts})
        list(APPEND picture_args --font ${font})
        string(REGEX REPLACE "^[^=]*=" "" font_file ${font})
        list(APPEND picture_font_files ${font_file})
    endforeach()
    set(picture_outputs "")
    foreach(f logo.package/logo_kestrune.dds logo.package/logo_brimlark.dds
              logo.package/logo_tolvane.dds ui.package/ui_u_bg0.dds ui.package/ui_l_bg0.dds
              ui.package/ui_logo.dds ui.package/ui_u_bg0_sub.dds)
        list(APPEND picture_outputs ${MORVESSA_DEMO_GENERATED}/002/${f})
    endforeach()
    add_custom_command(OUTPUT ${picture_outputs}
        COMMAND $<TARGET_FILE:morvessa-picturebuild> ${picture_source} ${MORVESSA_DEMO_GENERATED}
                ${picture_args}
        DEPENDS morvessa-picturebuild ${picture_source} ${picture_font_files}
        COMMENT "Painting the demo logos and title pictures")
    list(APPEND demo_generated_files ${picture_outputs})
endif()

if(TARGET morvessa-pack)
    foreach(n 001 002 003 004 005)
        set(src ${CMAKE_SOURCE_DIR}/assets/${n})
        set(generated_here "")
        foreach(f ${demo_generated_files})
            if(f MATCHES "^${MORVESSA_DEMO_GENERATED}/${n}/")
                list(APPEND generated_here ${f})
            endif()
        endforeach()
        if(NOT EXISTS ${src} AND NOT generated_here)
            continue()
        endif()
        set(inputs "")
        if(EXISTS ${src})
            file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${src}/*)
        endif()
        set(out ${MORVESSA_DEMO_DIR}/resource/${n})
        set(zip_args "")
        if(EXISTS ${CMAKE_SOURCE_DIR}/assets/${n}.zip.list)
            set(zip_args --zip-list ${CMAKE_SOURCE_DIR}/assets/${n}.zip.list)
        endif()

        # Package folders, from the sources and from the generated files.
        set(package_names "")
        if(EXISTS ${src})
            file(GLOB packages LIST_DIRECTORIES true CONFIGURE_DEPENDS ${src}/*.package)
            foreach(package ${packages})
                get_filename_component(folder ${package} NAME)
                list(APPEND package_names ${folder})
            endforeach()
        endif()
        foreach(f ${generated_here})
            file(RELATIVE_PATH rel ${MORVESSA_DEMO_GENERATED}/${n} ${f})
            if(rel MATCHES "^([^/]+\\.package)/")
                list(APPEND package_names ${CMAKE_MATCH_1})
            endif()
        endforeach()
        list(REMOVE_DUPLICATES package_names)

        set(pack_from ${src})
        set(stage_commands "")
        if(package_names OR generated_here)
            # Stage a copy: the sources, the generated files over them, then every package
            # folder replaced by its packed entry.
            set(pack_from ${CMAKE_BINARY_DIR}/demo-stage/${n})
            list(APPEND stage_commands
                COMMAND ${CMAKE_COMMAND} -E rm -rf ${pack_from}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${pack_from})
            if(EXISTS ${src})
                list(APPEND stage_commands
                    COMMAND ${CMAKE_COMMAND} -E copy_directory ${src} ${pack_from})
            endif()
            if(generated_here)
                list(APPEND stage_commands COMMAND ${CMAKE_COMMAND} -E copy_directory
                     ${MORVESSA_DEMO_GENERATED}/${n} ${pack_from})
            endif()
            foreach(folder ${package_names})
                string(REGEX REPLACE "\\.package$" "" stem ${folder})
                list(APPEND stage_commands
                    COMMAND $<TARGET_FILE:morvessa-pack> pack ${pack_from}/${folder}
                            ${pack_from}/${stem}.dat
                    COMMAND ${CMAKE_COMMAND} -E rm -rf ${pack_from}/${folder})
            endforeach()
        endif()

        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_DIR}/resource
            ${stage_commands}
            COMMAND $<TARGET_FILE:morvessa-pack> pack ${pack_from} ${out} ${zip_args}
            DEPENDS morvessa-pack ${inputs} ${generated_here}
            COMMENT "Packing demo archive resource/${n}")
        list(APPEND demo_outputs ${out})
    endforeach()
endif()
add_custom_target(demo_data ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVESSA_DEMO_DIR}
    DEPENDS ${demo_outputs})
