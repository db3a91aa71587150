#include "app/VYKVariables.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/desktop/Activation.h"
#include "platform/files/FileSystem.h"
#include "platform/instance/CopyData.h"
#include "platform/instance/InstanceLock.h"
#include "platform/instance/InstancePeer.h"
#include "platform/instance/SessionName.h"
#include "util/Unicode.h"

String ApplicationTitle;
String AppDataFolder;
const String MakerName = u"Brelmacore";
const String ProductName = u"Kelbraxo";
bool RunApplication = true;
TPassword CurrentPassword;
bool CurrentPasswordProven = false;
bool DeleteAfterEncrypt = false;
bool UseSecondFormat = false;
bool RefuseOriginalFormat = false;
int32_t LockAfterSeconds = 600;
int32_t ClipboardClearSeconds = 30;
std::string HandOffRefused;

namespace {

// The single-instance lock and the window's socket are named after the product and the session.
std::string InstanceName()
{
    return SessionInstanceName(StringToUtf8(ProductName));
}

// Held for the life of the process; the kernel releases it at exit.
std::unique_ptr<TInstanceLock> InstanceMutex;
// What the desktop launched this later start with, for the running window to come forward with.
std::string HandOffActivationToken;
// Kept alive while HandOffData points into it.
String HandOffPath;
COPYDATASTRUCT HandOffData;

// A relative path names a file only in this process's working folder, which the running instance does not
// share: it is handed over completed.
String CompletedPath(const String& Argument)
{
    std::error_code Error;
    const auto Absolute = std::filesystem::absolute(PathFromString(Argument), Error);
    return Error || Absolute.empty() ? Argument : StringFromPath(Absolute);
}

} // namespace

std::optional<std::filesystem::path> AppWindowEndpoint()
{
    return InstanceEndpoint(InstanceName());
}

std::optional<TAppWindow> FindAppWindow(const String& Prefix)
{
    const auto Endpoint = AppWindowEndpoint();
    if (!Endpoint)
        return std::nullopt;
    const auto Title = PeerRequestTitle(*Endpoint);
    if (!Title || !Title->starts_with(Prefix))
        return std::nullopt;
    return TAppWindow{*Endpoint};
}

void ShowAppWindow()
{
    if (const auto Window = FindAppWindow(ProductName))
        (void)PeerRequestShow(Window->Endpoint, HandOffActivationToken);
}

bool DecideInstance(const std::vector<String>& Arguments, bool ArgumentIsText)
{
    if (InstanceMutex)
        return true;
    InstanceMutex = std::make_unique<TInstanceLock>(InstanceName());
    if (!InstanceMutex->AlreadyExists())
        return true;
    RunApplication = false;
    HandOffActivationToken = TakeLaunchActivationToken();

    // The lock's holder that does not answer at all (still starting, stuck, or its socket gone) must
    // not swallow the request unnoticed.
    const auto Endpoint = AppWindowEndpoint();
    if (!Endpoint || !PeerRequestTitle(*Endpoint))
        return false;
    ShowAppWindow();
    if (Arguments.empty())
        return true;
    // The window would open another name, or a cut one: such a path is not sent, and the start says so.
    const String Path = CompletedPath(Arguments.front());
    if (!ArgumentIsText) {
        HandOffRefused = "the file name is not valid UTF-8, which the running window cannot take";
        return true;
    }
    if (Path.size() > MaxHandOffChars) {
        HandOffRefused = "the full path is longer than " + std::to_string(MaxHandOffChars) +
                         " characters, more than the running window takes";
        return true;
    }
    HandOffPath = Path;
    HandOffData.dwData = 0;
    HandOffData.cbData = static_cast<uint32_t>((HandOffPath.size() + 1) * sizeof(char16_t));
    HandOffData.lpData = HandOffPath.c_str();
    if (const auto Window = FindAppWindow(ProductName))
        return PeerSendCopyData(Window->Endpoint, HandOffData);
    return true;
}
