#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TOptionsForm;
}

class TFormManager;

// The options dialog: one page with the DeleteAfterEncrypt and UseSecondFormat check boxes; Ok takes it over, Abbruch
// and the close box leave the option as it was.
class TOptionsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TOptionsForm(QWidget* AOwner = nullptr);
    ~TOptionsForm() override;

    void done(int Result) override;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose(int Result);
    void FormDestroy();

    std::unique_ptr<Ui::TOptionsForm> FUi;
};

// The options dialog while it is open, otherwise nullptr.
extern TOptionsForm* OptionsForm;

// Loads DeleteAfterEncrypt and UseSecondFormat through the manager's option store, keeping the current
// values as defaults. A stored value of another type raises the registry layer's error.
void ReadOptions(TFormManager* FormManager);
// Stores DeleteAfterEncrypt and UseSecondFormat through the manager's option store.
void WriteOptions(TFormManager* FormManager);
