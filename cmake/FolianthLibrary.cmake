# The PDF library for other programs: its headers, the static libraries (folianth_pdf and
# the folianth_platform it needs), one shared library made of the same objects, a CMake
# package (find_package(Folianth) gives Folianth::pdf, the shared library, and
# Folianth::pdf_static) and a pkg-config file (folianth-pdf), all in the install
# component "library", which a plain install leaves out (it installs the programs):
#   cmake --install build --component library --prefix /usr/local
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The static libraries' objects also make the shared one.
set_target_properties(folianth_pdf folianth_platform PROPERTIES POSITION_INDEPENDENT_CODE ON)
add_library(folianth_pdf_shared SHARED $<TARGET_OBJECTS:folianth_pdf>
                                       $<TARGET_OBJECTS:folianth_platform>)
target_link_libraries(folianth_pdf_shared PUBLIC ZLIB::ZLIB JPEG::JPEG
                      PRIVATE PkgConfig::FONTS PkgConfig::DEFLATE PkgConfig::PICTURES)
set_target_properties(folianth_pdf_shared PROPERTIES
  OUTPUT_NAME folianth_pdf VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  EXPORT_NAME pdf)
set_target_properties(folianth_pdf PROPERTIES EXPORT_NAME pdf_static)
set_target_properties(folianth_platform PROPERTIES EXPORT_NAME platform_static)
foreach(target folianth_pdf_shared folianth_pdf folianth_platform)
  target_include_directories(${target} INTERFACE
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/folianth>)
endforeach()

install(TARGETS folianth_pdf_shared folianth_pdf folianth_platform EXPORT FolianthTargets
  COMPONENT library EXCLUDE_FROM_ALL
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
foreach(folder pdf platform)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/${folder}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/folianth/${folder}
    COMPONENT library EXCLUDE_FROM_ALL FILES_MATCHING PATTERN "*.h")
endforeach()

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Folianth)
install(EXPORT FolianthTargets NAMESPACE Folianth:: DESTINATION ${package_dir}
  COMPONENT library EXCLUDE_FROM_ALL)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/FolianthConfig.cmake.in
  ${CMAKE_BINARY_DIR}/FolianthConfig.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/FolianthConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/FolianthConfig.cmake
  ${CMAKE_BINARY_DIR}/FolianthConfigVersion.cmake
  DESTINATION ${package_dir} COMPONENT library EXCLUDE_FROM_ALL)

# The pkg-config file finds the prefix from its own place, so the tree can be moved.
file(RELATIVE_PATH FOLIANTH_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/folianth-pdf.pc.in
  ${CMAKE_BINARY_DIR}/folianth-pdf.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/folianth-pdf.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT library EXCLUDE_FROM_ALL)
