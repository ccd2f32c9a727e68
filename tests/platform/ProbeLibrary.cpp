// A library with one procedure, for the library-loading test.
#ifdef _WIN32
#define RM_PROBE_EXPORT __declspec(dllexport)
#else
#define RM_PROBE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" RM_PROBE_EXPORT int rm_probe_answer(int aQuestion) {
    return aQuestion * 6;
}
