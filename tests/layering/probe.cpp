// A layering probe (tests/layering/CMakeLists.txt): built with nothing but the include path of
// one library, it includes the one header that PROBE_HEADER names. Every probe is this file;
// they differ only in the library and the header.
#include PROBE_HEADER
