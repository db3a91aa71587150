#include <QApplication>
#include <QString>
#include <exception>
#include <memory>
#include <vector>

#include "app/VYKMain.h"
#include "app/VYKOptions.h"
#include "app/VYKVariables.h"
#include "formmanager/FormManager.h"
#include "formmanager/ProgramUnits.h"
#include "platform/InstancePeer.h"
#include "platform/KeyStateX11.h"
#include "platform/ProcessProtection.h"
#include "platform/SecureWipe.h"
#include "platform/TerminationRequest.h"

namespace {

std::vector<String> CommandLineArguments(int ArgCount, char** Arguments)
{
    std::vector<String> Result;
    for (int I = 1; I < ArgCount; ++I)
        Result.push_back(QString::fromLocal8Bit(Arguments[I]).toStdU16String());
    return Result;
}

// Lets later starts reach the window: title, bring forward, hand over a path.
std::unique_ptr<TInstancePeerServer> ServeLaterStarts(TMainForm& Form)
{
    const auto Endpoint = AppWindowEndpoint();
    if (!Endpoint)
        return nullptr;
    TInstancePeerHandlers Handlers;
    Handlers.OnTitle = [&Form] { return Form.windowTitle().toStdU16String(); };
    Handlers.OnShow = [&Form] {
        Form.show();
        Form.raise();
        Form.activateWindow();
    };
    Handlers.OnCopyData = [&Form](const COPYDATASTRUCT& Data) { Form.WMCopyData(Data); };
    auto Server = std::make_unique<TInstancePeerServer>(std::move(Handlers));
    if (!Server->Listen(*Endpoint))
        return nullptr;
    return Server;
}

// A damaged stored setting must not stop the program: it keeps its default and is rewritten at exit.
void RestoreSettings(TMainForm& Form)
{
    try {
        Form.FormManager1->ReadPlacement(&Form);
    } catch (const std::exception&) {
        // the designed placement stays
    }
    try {
        ReadOptions(Form.FormManager1);
    } catch (const std::exception&) {
        DeleteAfterEncrypt = false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    (void)ProtectProcessMemory();
    const TProgramUnits Units;
    DecideInstance(CommandLineArguments(argc, argv));
    if (!RunApplication)
        return 0;

    AppRegistryKey = u"Software\\Brelmacore\\Kelbraxo\\1.0";
    QApplication Application(argc, argv);
    ApplicationTitle = u"Kelbraxo 1.0";
    QApplication::setApplicationName(QString::fromStdU16String(ProductName));
    QApplication::setApplicationDisplayName(QString::fromStdU16String(ApplicationTitle));
    QApplication::setDesktopFileName(QStringLiteral("io.github.kelbraxo.Kelbraxo"));
    InstallDesktopKeyState();

    TMainForm Form;
    RestoreSettings(Form);
    const auto Peer = ServeLaterStarts(Form);
    HandleTerminationRequests([&Form] { Form.close(); });
    Form.show();
    const int ExitCode = QApplication::exec();
    WipeSecret(CurrentPassword);

    WriteOptions(Form.FormManager1);
    Form.FormManager1->WritePlacement(&Form);
    return ExitCode;
}
