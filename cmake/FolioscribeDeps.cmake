# Every third-party dependency, found once and offered as an imported target.
# The Debian packages that provide them are listed in scripts/install-deps.sh.

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Network DBus Test)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian's split OpenCV packages ship no CMake package: find the modules by hand.
find_path(OpenCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
add_library(fs_opencv INTERFACE)
target_include_directories(fs_opencv SYSTEM INTERFACE ${OpenCV_INCLUDE_DIR})
foreach(_m core imgproc imgcodecs videoio photo)
  find_library(OpenCV_${_m}_LIBRARY opencv_${_m} REQUIRED)
  target_link_libraries(fs_opencv INTERFACE ${OpenCV_${_m}_LIBRARY})
endforeach()

pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(UDEV REQUIRED IMPORTED_TARGET libudev)
pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi-hidraw)
find_package(ZXing REQUIRED)
find_package(ZLIB REQUIRED)

find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)
find_library(HPDF_LIBRARY hpdf REQUIRED)
add_library(fs_hpdf INTERFACE)
target_include_directories(fs_hpdf SYSTEM INTERFACE ${HPDF_INCLUDE_DIR})
target_link_libraries(fs_hpdf INTERFACE ${HPDF_LIBRARY})

set(CMAKE_AUTOMOC ON)
