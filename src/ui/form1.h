#pragma once
// The editor's one window.
#include "gamefiles/gamefiles.h"
#include "ui/folderdialog.h"
#include "ui/widgets.h"

class ReplacementSet;

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>
#include <functional>
#include <future>
#include <optional>

// The address that the info box and the planning page name for reports.
extern const QString kContactAddress;

// The keys that stand in for the picture buttons, which take no focus: each works from
// anywhere in the window while its button is enabled.
struct PictureButtonKey {
    const char* Button; // the button's object name
    const char* Keys;   // in QKeySequence's portable form
    const char* Action; // what it does, as the manual page says it
    bool WhileShown;    // changes a value on its page: acts only while that page is open
};
const QList<PictureButtonKey>& PictureButtonKeys();

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Window
    QLabel* Label1 = nullptr;
    QLineEdit* edDir = nullptr;
    TSpeedButton* sbDir = nullptr;
    QTabWidget* pc = nullptr;
    QPushButton* btQuelStd = nullptr;
    QPushButton* btReload = nullptr;
    QPushButton* btCreateReg = nullptr;
    TSpeedButton* sbInfo = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    TFolderDialog* fd = nullptr;

    // Pages; they and the controls on them are null until BuildPages() has run.
    QWidget* ts_Quelvaris = nullptr;
    QWidget* ts_Mission = nullptr;
    QWidget* ts_Control = nullptr;
    QWidget* ts_MissionEditHelp = nullptr;
    QWidget* ts_Plan = nullptr;

    // "Allgemein"
    QLabel* Label2 = nullptr;
    QComboBox* cbLang = nullptr;
    QLabel* Label15 = nullptr;
    QComboBox* cb_Resolution = nullptr;
    TCheckBox* cb_MainMenu = nullptr;
    TCheckBox* cb_StartSplash = nullptr;
    TCheckBox* cb_MissionEdit = nullptr;
    TSpeedButton* sbMissionEditHelp = nullptr;
    TCheckBox* cb_CameraRestriction = nullptr;
    TCheckBox* cb_ControlFpEnable = nullptr;
    TCheckBox* cb_SightMapEnable = nullptr;
    TCheckBox* cb_FullScreen = nullptr;
    TCheckBox* cb_EnableReplay = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* cb_GameSpeed = nullptr;
    QFrame* pnl_GameSpeed = nullptr;
    TTrackBar* tb_GameSpeed = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* edAnSpd = nullptr;
    QFrame* pnl_MenuAnimation = nullptr;
    TTrackBar* bt_MenuAnimationSpeedFactor = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;

    // "Profile und Missionen"
    QLabel* Label10 = nullptr;
    QComboBox* cb_Profil = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label13 = nullptr;
    TListBox* lb_Profil = nullptr;
    QLabel* Label14 = nullptr;
    QComboBox* cb_LastMission = nullptr;
    TSpeedButton* sbAllMissions = nullptr;

    // "Steuerung (nur Info)"
    QLabel* Label11 = nullptr;
    TListBox* lb = nullptr;
    QLabel* Label12 = nullptr;
    TListBox* lbKeys = nullptr;

    QPlainTextEdit* m_MissionEditHelp = nullptr;
    QPlainTextEdit* m_Plan = nullptr;

    // The key-binding viewer's lists; they live as long as the window.
    QStringList KeyNameList;
    QStringList SectionList;

    // One switch of "Allgemein". The box's object name is its key in the options file (from
    // the fourth character on: cb_MainMenu is MainMenu), so a row names no key of its own.
    // Construction, load, save, "Standard" and the focus order all walk this table.
    struct OptionSwitch {
        TCheckBox* TForm1::*Box;
        const char* Name;
        QRect Place;
        const char* Text;
        const char* Tip;
        const char* Section; // saved section by section, in the order the table first names them
        int Default;         // the loading default, and what "Standard" sets
        bool FocusLast;      // reached after the sliders rather than with the other switches
    };
    static const QList<OptionSwitch>& OptionSwitches();
    // The same rows as the options file knows them: key, section, default.
    static const QList<OptionSwitchKey>& OptionSwitchKeys();

    // Program start and the commands.
    void FormShow();
    void FormActivate();
    void FormDestroy();
    void btClick(QPushButton* sender);
    void btReloadClick();
    void btQuelStdClick();

    // Game options file.
    bool LoadGameOptions();
    // Prepares the options file and the changed registry values in `save`, where given.
    bool SaveGameOptions(ReplacementSet* save = nullptr);
    // Shows a switch's stored value: 0 unchecked, 1 checked, anything else grayed.
    void LoadCheckBox(TCheckBox* box, int value);
    void cb_ResolutionChange();

    // Speed settings.
    void CheckGameSpeedSlider();
    int AniWertToArrayWert(const QString& text);
    void ShowAniSpeed();
    void tb_GameSpeedChange();
    void bt_MenuAnimationSpeedFactorChange();

    // Language and resolution catalogue.
    bool FillCatalogueLists();
    void cbLangChange();

    // Mission catalogue and profile progress.
    void FillMissionList();
    void LoadProfiles();
    void ShowProfileProgress();
    void SetProfileProgress();
    void lb_ProfilClick();
    void cb_LastMissionChange();
    void sbAllMissionsClick();
    void cb_ProfilChange();

    // Key-binding viewer.
    bool GetKeys();
    void ShowKeys();
    void lbClick();

    // Registry structure setup and change of the game's directory.
    void btCreateRegClick();
    void CreateRegStructure();
    void sbDirClick();
    void WriteGameDir();

    // The window's own operations.
    void sbInfoClick();
    void sbMissionEditHelpClick();

    // Finishes a save of the prefix that a crash interrupted, under the prefix's lock; the boxes
    // say what it could not do.
    void FinishInterruptedSave();
    // Runs `write` as one save of the prefix: its lock and an interrupted save first, then the
    // files `write` prepares, replaced together; `gameDir` is the game folder (as loaded) that
    // it, or an interrupted save it finishes, may write in besides the prefix. The boxes say
    // what went wrong; true when everything was saved.
    bool RunSave(const QString& caption, const std::optional<QString>& gameDir,
                 const std::function<void(ReplacementSet&)>& write);

    // Has the first load look for the development environment on the X display of that name,
    // on a connection and thread of its own while it builds the pages; later loads ask over
    // the window's own connection.
    void LookForDevEnvOn(const QByteArray& display);

    // Whether the load sequence has run since the window was shown.
    bool Activated() const { return m_activated; }

    // Builds the pages of `pc` and their controls, hidden, with their handlers; later calls do
    // nothing. The load builds them once the registry is read: before that no page is shown,
    // so the window's first show paints only what lies outside them.
    void BuildPages();
    bool PagesBuilt() const { return m_pagesBuilt; }

signals:
    // The first activation's load sequence has run (whatever it found).
    void FirstLoadDone();

public:
protected:
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildControls();
    // The pages' builders, each beside its handlers: "Allgemein" (form1_options.cpp), "Profile
    // und Missionen" (form1_profiles.cpp), "Steuerung (nur Info)" (form1_keys.cpp), and the two
    // text pages, help and planning.
    void BuildOptionsPage();
    void BuildProfilesPage();
    void BuildKeysPage();
    void BuildHelpPages();
    void ShowPictures();
    void BindEvents();
    void BindPageEvents();
    // The focus order: the controls outside the pages, and the pages' between `pc` and the
    // buttons below once they are built.
    void SetTabOrder();
    // Screen readers' names and descriptions of the pages' controls.
    void NamePageControls();
    template <class Sender, class Signal>
    void Bind(Sender* sender, Signal signal, void (TForm1::*handler)()) {
        connect(sender, signal, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    }
    // Runs a handler at the event boundary: an error that leaves it goes to the general report.
    void Guarded(const std::function<void()>& handler);

    // The profile table's entry for the line selected in lb_Profil, or -1.
    int SelectedProfile() const;
    // A profile is selected and the catalogue has missions to choose from.
    bool ProfileShown() const;
    // ... and the profile has a name, so a change of it would be saved.
    bool ProfileEditable() const;

    void BindPictureButtonKeys();
    // Gives the controls that the window colours itself their colours from the window's
    // palette: again whenever the desktop's palette changes (the pages' once they are built).
    void UsePaletteColours();
    // cb_LastMission: the window colour while enabled, the button face while not.
    void ColourLastMission();

    bool m_activated = false;
    bool m_shown = false;
    bool m_pagesBuilt = false;
    // The look for the development environment, for FormActivate to start once the caption
    // is set: the answer is needed only after the pages are built.
    std::future<bool> StartDevEnvLookup();
    QByteArray m_display;
    bool m_devEnvOnOwnConnection = false;
};
