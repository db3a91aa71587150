#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QString>
#include <QTranslator>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/VYKMain.h"
#include "app/VYKOptions.h"
#include "app/VYKVariables.h"
#include "app/WindowArrange.h"
#include "formmanager/FormManager.h"
#include "formmanager/ProgramUnits.h"
#include "platform/desktop/Activation.h"
#include "platform/desktop/KeyStateX11.h"
#include "platform/desktop/QtString.h"
#include "platform/desktop/SizeOnlyPlacement.h"
#include "platform/desktop/TerminationRequest.h"
#include "platform/instance/InstancePeer.h"
#include "platform/memory/SecureWipe.h"
#include "platform/process/ProcessProtection.h"
#include "util/Unicode.h"
#include "util/Version.h"

namespace {

std::vector<String> CommandLineArguments(int ArgCount, char** Arguments)
{
    std::vector<String> Result;
    for (int I = 1; I < ArgCount; ++I)
        Result.push_back(FromQString(QString::fromLocal8Bit(Arguments[I])));
    return Result;
}

// Qt's own texts (file dialogs, context menus), dates and sorting in the language of the rest of the window.
void LoadQtTranslations(QTranslator& Translator)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (Translator.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&Translator);
}

// Qt's file dialogs would keep the folders the user browsed in QtProject.conf, readable by everybody;
// this program's only settings are its hive, so Qt's own store goes where no file can be made.
void KeepQtSettingsOffDisk()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

// A later start whose request reached no window says so: nothing else will.
void ReportUnansweredStart(bool WithPath)
{
    std::fputs(WithPath ? "kelbraxo: the running window did not answer; the file was not opened\n"
                        : "kelbraxo: the running window did not answer\n",
               stderr);
}

// Lets later starts reach the window: title, bring forward, hand over a path.
std::unique_ptr<TInstancePeerServer> ServeLaterStarts(TMainForm& Form)
{
    const auto Endpoint = AppWindowEndpoint();
    if (!Endpoint) {
        std::fputs("kelbraxo: no private runtime folder; later starts cannot reach this window\n", stderr);
        return nullptr;
    }
    TInstancePeerHandlers Handlers;
    Handlers.OnTitle = [&Form] { return FromQString(Form.windowTitle()); };
    // A later start means the user wants the window: a minimised one comes back too, and the dialog it
    // waits on comes first. On Wayland only the later start's token lets it come forward.
    Handlers.OnShow = [&Form](const std::string& ActivationToken) {
        OfferActivationToken(ActivationToken);
        BringToFrontWithDialog(&Form);
    };
    Handlers.OnCopyData = [&Form](const COPYDATASTRUCT& Data) { Form.WMCopyData(Data); };
    auto Server = std::make_unique<TInstancePeerServer>(std::move(Handlers));
    if (!Server->Listen(*Endpoint)) {
        std::fprintf(stderr, "kelbraxo: %s cannot be used; later starts cannot reach this window\n", Endpoint->c_str());
        return nullptr;
    }
    return Server;
}

// "--help" or "--version" as the only argument: answered on standard output, with no window.
bool AnsweredOnTheTerminal(int ArgCount, char** Arguments)
{
    if (ArgCount != 2)
        return false;
    const std::string_view Argument = Arguments[1];
    if (Argument == "--version") {
        std::cout << "kelbraxo " << ProductVersion << '\n';
        return true;
    }
    if (Argument != "--help" && Argument != "-h")
        return false;
    std::cout << "Usage: kelbraxo [FILE]\n"
                 "       kelbraxo --help | --version\n"
                 "\n"
                 "Encrypts text files into .vyk containers and shows a container's text, in a window.\n"
                 "\n"
                 "  FILE        open the container of that name, its extension replaced by .vyk;\n"
                 "              a window already open takes it over\n"
                 "  -h, --help  show this help\n"
                 "  --version   show the version\n";
    return true;
}

// A damaged stored setting must not stop the program: it keeps its default and is rewritten at exit.
void RestoreSettings(TMainForm& Form)
{
    try {
        Form.FormManager1->ReadPlacement(&Form);
    } catch (const std::exception&) {
        // the designed placement stays
    }
    // The designed size too, on a first start, where a frame drawn by Qt would take its room from it.
    KeepSizeOverLateFrame(&Form);
    try {
        ReadOptions(Form.FormManager1);
    } catch (const std::exception&) {
        // each damaged option kept its default alone; the others were read
    }
    Form.ApplyLockOptions();
}

} // namespace

int main(int argc, char** argv)
{
    (void)ProtectProcessMemory();
    if (AnsweredOnTheTerminal(argc, argv))
        return std::cout.flush() ? 0 : 1;
    const TProgramUnits Units;
    if (!DecideInstance(CommandLineArguments(argc, argv), argc < 2 || IsValidUtf8(argv[1]))) {
        ReportUnansweredStart(argc > 1);
        return 1;
    }
    if (!HandOffRefused.empty()) {
        std::fprintf(stderr, "kelbraxo: %s: %s; the file was not opened\n", argv[1], HandOffRefused.c_str());
        return 1;
    }
    if (!RunApplication)
        return 0;

    AppRegistryKey = u"Software\\" + MakerName + u'\\' + ProductName + u'\\' + ProductVersion16;
    QApplication Application(argc, argv);
    KeepQtSettingsOffDisk();
    ApplicationTitle = ProductName + u' ' + ProductVersion16;
    // No display name: Qt would append it to every dialog's title.
    QApplication::setApplicationName(ToQString(ProductName));
    QApplication::setDesktopFileName(QStringLiteral(KELBRAXO_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kelbraxo.svg")));
    QTranslator QtTexts;
    LoadQtTranslations(QtTexts);
    InstallDesktopKeyState();

    TMainForm Form;
    RestoreSettings(Form);
    const auto Peer = ServeLaterStarts(Form);
    HandleTerminationRequests([&Form] { Form.TerminationRequested(); });
    Form.show();
    const int ExitCode = QApplication::exec();
    CurrentPassword.clear();

    WriteOptions(Form.FormManager1);
    // The placement was written when the window closed (FormClose), while it still had its frame.
    return ExitCode;
}
