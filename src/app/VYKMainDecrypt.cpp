// The decryption page's workflow: a container picked, dropped or handed over by a later start, its
// password asked, its text decrypted into the memo (the second format's key stretched aside and kept for
// the next opening), and what the window says about the result.
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cstring>
#include <optional>

#include "app/FileCauseText.h"
#include "app/FileMessage.h"
#include "app/MemoFill.h"
#include "app/RunStop.h"
#include "app/VYKMain.h"
#include "app/VYKUtils.h"
#include "app/VYKVariables.h"
#include "app/WorkAside.h"
#include "crypto/Container.h"
#include "crypto/ContainerFormat.h"
#include "crypto/Format2Keys.h"
#include "platform/desktop/QtString.h"
#include "platform/files/FileSystem.h"
#include "ui_VYKMain.h"
#include "util/StringList.h"
#include "util/Utils.h"

namespace {

const QString DecryptionFailed = QStringLiteral("File decryption failed!");
const QString ShowAnyway = QStringLiteral("Text trotzdem anzeigen");
const QString StoppedPart = QStringLiteral("Entschlüsselung abgebrochen: Der Text ist unvollständig.");

// The handed-over text up to its first null, reading no further than Data says; empty when it is
// longer than MaxHandOffChars.
std::optional<String> CopyHandedOverPath(const COPYDATASTRUCT& Data)
{
    if (Data.lpData == nullptr) {
        return String();
    }
    const size_t Available = Data.cbData / sizeof(char16_t);
    const auto* Bytes = static_cast<const unsigned char*>(Data.lpData);
    String Path;
    for (size_t I = 0; I < Available; ++I) {
        char16_t Unit;
        std::memcpy(&Unit, Bytes + I * sizeof(char16_t), sizeof(Unit));
        if (Unit == u'\0') {
            break;
        }
        if (Path.size() == MaxHandOffChars) {
            return std::nullopt;
        }
        Path.push_back(Unit);
    }
    return Path;
}

} // namespace

void TMainForm::Button2Click()
{
    PickFilesAndRun(FUi->Button2, FOpenDialog2, [this](const QStringList& Files) {
        if (Files.isEmpty() || !ConfirmDiscard() || !AskPassword(FromQString(Files.first()))) {
            return;
        }
        OpenFileName2 = FromQString(Files.first());
        DecryptOpenFileName2();
    });
}

void TMainForm::DecryptOpenFileName2()
{
    // Changes held behind the lock come back for their own container and password, instead of its text.
    if (RestoreLockedNote(OpenFileName2)) {
        return;
    }
    CloseNote();
    FUi->Label2->setText(QStringLiteral("Dateiinhalt (%1):").arg(ToQString(ExtractFileName(OpenFileName2))));
    FUi->Memo2->clear();
    FUi->StatusLabel2->clear();
    TCurrentRun Run(FRun, this, FUi->Button2);
    ProgressBar = FUi->ProgressBar2;
    FLastPump = std::chrono::steady_clock::now();
    RunJob(&TMainForm::DecryptJob);
}

void TMainForm::DecryptJob()
{
    TStringList Lines;
    TFileReport Report;
    TLinesOptions Options;
    // Nobody looks at the text so far of a window that is closing.
    Options.DropStopped = [this] { return FCloseRequested; };
    Options.Keys2 = &ReadKeys2();
    Options.Reading.OnlyFormat2 = RefuseOriginalFormat;
    TTextShape Shape;
    Options.Shape = &Shape;
    const auto Decrypt = [&] {
        FProgress = TProgressScale();
        FLookedAt = nullptr;
        return DecryptContainerToLines(
            OpenFileName2, CurrentPassword, Lines, [this](TStream& Source) { return ShowProgress(Source); }, Report,
            Options);
    };
    int64_t Result = Decrypt();
    ProgressBar->setValue(ProgressBar->maximum());
    bool Anyway = false;
    // Only the original format's fill can fail on a damaged last block with the right password; the second
    // format's failed key check has nothing to show.
    if (Report.Cause == fcWrongPassword && ShowWrongPasswordAnyway()) {
        // A damaged last block looks like a wrong password. Read again, this time keeping the text: a
        // mistyped password on a large container then costs no garbled lines that nobody asked for.
        Options.DespiteWrongFill = true;
        Result = Decrypt();
        Anyway = Report.Cause == fcWrongPassword;
    }
    const bool WrongPassword = Report.Cause == fcWrongPassword;
    // A second-format container holds an empty text as well.
    const bool Read = Result > 0 || (Result == 0 && Report.Cause == fcNone);
    const bool Shown = Read && (!WrongPassword || Anyway) && !FCloseRequested;
    const bool Stopped = FRun != nullptr && FRun->Requested();
    // Only a text read whole, as it was written, may be edited and saved back.
    if (Shown && Report.Cause == fcNone && !Stopped) {
        TakeOpenedNote(Report.Format, Shape, Report.PasswordProven());
    }
    if (Shown) {
        FillMemo(FUi->Memo2, std::move(Lines), [this, Name = OpenFileName2] {
            // What the memo holds then is not the text: it must never be saved back.
            CloseNote();
            ShowFailure(DecryptionFailed, Name, DecryptionCauseText(fcNoMemory));
        });
    }
    if (WrongPassword) {
        if (Anyway && Result > 0) {
            FUi->StatusLabel2->setText(FileCauseText(fcWrongPassword));
        }
    } else if (Report.Cause == fcKeyCheckFailed) {
        ForgetTypedPassword();
        ShowFailure(DecryptionFailed, OpenFileName2, FileCauseText(fcKeyCheckFailed));
    } else if (!Read) {
        if (!Stopped) {
            ShowFailure(DecryptionFailed, OpenFileName2, DecryptionCauseText(Report.Cause));
        }
    } else if (Report.Cause == fcIncomplete && !Stopped) {
        ShowFailure(FileCauseText(fcIncomplete), OpenFileName2, QString());
    } else if (Report.PasswordProven()) {
        CurrentPasswordProven = true;
    }
    // The text so far of a stopped decryption must not pass for the whole.
    if (Report.Cause == fcAborted && Result > 0) {
        FUi->StatusLabel2->setText(StoppedPart);
    }
    // The original format detects no change: whoever reads it is told, also how far the password counted.
    if (Shown && Report.Format == 1 && FUi->StatusLabel2->text().isEmpty()) {
        FUi->StatusLabel2->setText(OriginalFormatNote(Report.Proof, Format1PasswordFit(CurrentPassword)));
    }
    ProgressBar->setValue(0);
}

TFormat2Keys& TMainForm::ReadKeys2()
{
    if (FReadKeys2 == nullptr || !FReadKeys2->IsFor(CurrentPassword)) {
        FReadKeys2 = std::make_unique<TFormat2Keys>(CurrentPassword);
        StretchAside(*FReadKeys2);
    }
    return *FReadKeys2;
}

void TMainForm::StretchAside(TFormat2Keys& Keys)
{
    Keys.SetStretchRunner([this](const std::function<void()>& Stretch) {
        QLabel* Words = ProgressBar == FUi->ProgressBar1 ? FUi->StatusLabel1 : FUi->StatusLabel2;
        RunAside(Stretch, ProgressBar, Words, QStringLiteral("Passwort wird verarbeitet…"));
    });
}

bool TMainForm::ShowWrongPasswordAnyway()
{
    const bool Anyway =
        !FCloseRequested && ShowFileMessage(this, FileCauseText(fcWrongPassword),
                                            ToQString(ExtractFileName(OpenFileName2)), QString(), ShowAnyway);
    if (!Anyway) {
        // Shown anyway, it stays offered, but unproven.
        ForgetTypedPassword();
    }
    if (FRun != nullptr) {
        FRun->IgnoreHeldEscape();
    }
    return Anyway;
}

void TMainForm::ForgetTypedPassword()
{
    // The password just typed is not offered again.
    CurrentPassword = FPreviousPassword;
    CurrentPasswordProven = FPreviousProven;
}

void TMainForm::WMOpenParamFile()
{
    if (!CanOpen) {
        return;
    }
    const QStringList Arguments = QCoreApplication::arguments();
    if (Arguments.size() < 2) {
        return;
    }
    OpenContainer(FromQString(Arguments.at(1)));
}

void TMainForm::WMCopyData(const COPYDATASTRUCT& Data)
{
    if (!CanOpen) {
        return;
    }
    // The sender's memory is valid only during this call: everything later uses the copy.
    const std::optional<String> Path = CopyHandedOverPath(Data);
    if (!Path) {
        return;
    }
    OpenContainer(*Path);
}

void TMainForm::OpenContainer(const String& Path)
{
    if (!CanOpen) {
        return;
    }
    TOpenGuard Guard(*this);

    const String Candidate = ContainerPathFor(Path);
    if (Path.empty() || !FileExists(PathFromString(Candidate))) {
        return;
    }
    // The second start waits meanwhile: its file opens only once the changes were saved or let go.
    if (!ConfirmDiscard()) {
        return;
    }
    FUi->SpeedButton2->setChecked(true);
    FUi->PageControl1->setCurrentIndex(1);
    FUi->Label2->setText(QStringLiteral("Dateiinhalt:"));
    FUi->Memo2->clear();
    FUi->StatusLabel2->clear();
    if (!AskPassword(Candidate)) {
        return;
    }
    OpenFileName2 = Candidate;
    DecryptOpenFileName2();
}
