// The About box: the program's name and version, the maker's credit lines and a link to the
// maker's web page, over a drawn background picture.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    // Fills lbVersion from the program's version record.
    void FormCreate();
    // Opens the maker's page in the desktop's web browser, or says that no browser could be
    // started; the box stays open.
    void Label3Click();

    QLabel* Image1;
    QLabel* lbTitle;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* lbVersion;
    QPushButton* BitBtn1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The maker's web page that the link shows and opens.
QString HomepageUrl();

// The 400 x 267 background picture of the About box.
QPixmap AboutBackground();

// Shows the About box modally, centred on owner; an empty Title keeps the built-in one.
void ShowAbout(const QString& Title, QWidget* owner = nullptr);
