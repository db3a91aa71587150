#pragma once

// Shared by the start-up tests: a private runtime folder and a temporary hive for the program's
// processes, and a way to run the real program beside the test.

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "ProcessUntil.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "platform/instance/SessionName.h"

// The name of the program's instance lock and window socket in the session the test runs in.
inline std::string InstanceName()
{
    return SessionInstanceName("Kelbraxo");
}

// The session of one desktop user: their runtime folder (where the instance lock and the window's
// socket live) and their settings, both fresh and inherited by the programs the test starts.
class TDesktopSession
{
public:
    TDesktopSession() : FRuntimeEnv("XDG_RUNTIME_DIR", MakeRuntime(FRuntime).string()) {}

    std::filesystem::path Runtime() const { return FRuntime.Path() / "run"; }
    // Where the session's running window answers later starts.
    std::filesystem::path Endpoint() const { return Runtime() / (InstanceName() + ".socket"); }
    const TTempHive& Hive() const { return FHive; }

private:
    static std::filesystem::path MakeRuntime(const TTempDir& Dir)
    {
        const auto Folder = Dir.Path() / "run";
        std::filesystem::create_directory(Folder);
        chmod(Folder.c_str(), 0700);
        return Folder;
    }

    TTempHive FHive;
    TTempDir FRuntime;
    TScopedEnv FRuntimeEnv;
};

// Starts the real program with Arguments, headless, in the test's environment.
inline void StartProgram(QProcess& Program, const QStringList& Arguments)
{
    Program.setProgram(QStringLiteral(KELBRAXO_PROGRAM));
    Program.setArguments(Arguments);
    Program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Program.start();
}
