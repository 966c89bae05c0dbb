# The VST3 bundle lands in <build>/Lumbrant_artefacts/<config>/VST3/LUMBRANT.vst3.
# LUMBRANT_VST3_BUNDLE names it for the tests and the README.
set(LUMBRANT_VST3_BUNDLE "${CMAKE_BINARY_DIR}/Lumbrant_artefacts/${CMAKE_BUILD_TYPE}/VST3/${LUMBRANT_PRODUCT_NAME}.vst3")
