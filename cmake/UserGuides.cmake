# The English user guide, dark and print, built from docs/guide with WeasyPrint; and the install
# rules. `cmake --install build` installs system-wide (the prefix, /usr/local by default): the
# plug-ins in lib/vst3 and lib/lv2, the Standalone application in bin and the guides in
# share/Verndale/T73 Olvex/User Guides, where the editor looks for them. scripts/install.sh
# installs for one user (~/.vst3, ~/.lv2, ~/.local).
find_program (OLVEX_WEASYPRINT weasyprint)

set (OLVEX_GUIDES_DIR "${CMAKE_BINARY_DIR}/guides")
set (OLVEX_GUIDE_PDFS
    "${OLVEX_GUIDES_DIR}/T73 Olvex User Guide-EN_D.pdf"
    "${OLVEX_GUIDES_DIR}/T73 Olvex User Guide-EN.pdf")

if (OLVEX_WEASYPRINT)
    add_custom_command (
        OUTPUT ${OLVEX_GUIDE_PDFS}
        COMMAND bash "${CMAKE_CURRENT_SOURCE_DIR}/docs/guide/build-guides.sh" "${OLVEX_GUIDES_DIR}"
                "${PROJECT_VERSION}" "${CMAKE_CURRENT_SOURCE_DIR}/resources/fonts"
        DEPENDS docs/guide/build-guides.sh docs/guide/guide.html docs/guide/common.css
                docs/guide/dark.css docs/guide/print.css
        WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
        COMMENT "User guide PDFs"
        VERBATIM)
    add_custom_target (olvex_guides ALL DEPENDS ${OLVEX_GUIDE_PDFS})
else()
    message (WARNING "weasyprint not found: the user-guide PDFs are not built (scripts/install-deps.sh installs it)")
endif()

set (OLVEX_INSTALL_ARTEFACTS "${CMAKE_BINARY_DIR}/T73Olvex_artefacts/$<CONFIG>")
install (DIRECTORY "${OLVEX_INSTALL_ARTEFACTS}/VST3/T73 Olvex.vst3" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install (DIRECTORY "${OLVEX_INSTALL_ARTEFACTS}/LV2/T73 Olvex.lv2" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install (PROGRAMS "${OLVEX_INSTALL_ARTEFACTS}/Standalone/T73 Olvex" DESTINATION bin)
if (OLVEX_WEASYPRINT)
    install (FILES ${OLVEX_GUIDE_PDFS} DESTINATION "share/Verndale/T73 Olvex/User Guides")
endif()
