#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/CopyData.h"
#include "platform/NotifyEvent.h"
#include "util/String.h"
#include "util/StringList.h"

namespace Ui {
class TMainForm;
}

class QButtonGroup;
class QFileDialog;
class QProgressBar;
class TFormManager;
class TStream;

// The main window: the encryption page (a batch of .txt files into .vyk containers beside them) and the
// decryption page (one container shown read-only). Every workflow holds the CanOpen guard from its
// start to its end; a request arriving meanwhile is dropped.
class TMainForm : public QWidget
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget* Parent = nullptr);
    ~TMainForm() override;
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // Owned by the window; keeps the option and the placement.
    TFormManager* FormManager1 = nullptr;

    // A path handed over by a second start: at most 255 UTF-16 units up to the first null, never read
    // beyond cbData. A longer path is refused rather than cut into another name.
    void WMCopyData(const COPYDATASTRUCT& Data);
    // Opens the container named by the first command-line argument (posted to itself when shown).
    void WMOpenParamFile();

    // Moves the active progress bar to the stream's position; cheap enough to be called after every block.
    bool ShowProgress(TStream& Source);

    QFileDialog* OpenDialog1() const { return FOpenDialog1; }
    QFileDialog* OpenDialog2() const { return FOpenDialog2; }

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void Button1Click();
    void Button2Click();
    void EncryptJob(TObject* Sender);
    void DecryptJob(TObject* Sender);

    void CreateOpenDialogs();
    void RunJob(const TNotifyEvent& Job);
    void OpenContainer(const String& Path);
    void DecryptOpenFileName2();
    void ShowMessage(const QString& Text);

    std::unique_ptr<Ui::TMainForm> FUi;
    QButtonGroup* FPageButtons = nullptr;
    QFileDialog* FOpenDialog1 = nullptr;
    QFileDialog* FOpenDialog2 = nullptr;

    QProgressBar* ProgressBar = nullptr; // not owned: ProgressBar1 or ProgressBar2
    String OpenFileName1;
    String OpenFileName2;
    bool CanOpen = false;

    // What ShowProgress last put on the bar, so that it touches the bar only when the picture changes.
    struct TProgressState
    {
        const TStream* Stream = nullptr;
        int64_t Size = -1;
        int Shift = 0; // sizes beyond 32 bits are scaled down by this many bits
        int Maximum = 0;
        int Step = 1; // one pixel's worth of range
        int Shown = -1;
    } FProgress;
};

// The main window once the start-up has created it.
extern TMainForm* MainForm;
