// The library's three exports, compiled into this binary so that its tests reach them
// with the static libraries (and the fault switch) underneath, as the shared library has them.
#include "library/exports.cpp"
