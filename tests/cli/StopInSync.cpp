// Preloaded into the program by a test: the first fsync, which comes while a container is put in place,
// is preceded by a Ctrl-C, as if the user had pressed it just then.
#include <csignal>
#include <dlfcn.h>

extern "C" int fsync(int Handle)
{
    using TFsync = int (*)(int);
    static const auto Real = reinterpret_cast<TFsync>(::dlsym(RTLD_NEXT, "fsync"));
    static bool Raised = false;
    if (!Raised) {
        Raised = true;
        std::raise(SIGINT);
    }
    return Real(Handle);
}
