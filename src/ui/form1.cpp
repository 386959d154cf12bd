#include "ui/form1.h"

#include "tools/tools.h"
#include "ui/makecontrols.h"
#include "ui/palettecolors.h"
#include "ui/pictures.h"
#include "ui/ticklabels.h"
#include "winapi/devenv.h"
#include "winapi/exception.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QScreen>
#include <QShortcut>
#include <functional>
#include <utility>

const QString kContactAddress = QStringLiteral("quelvaris-config@example.org");

namespace {

// The palette of a panel (a button-face plate) from the window's.
QPalette PanelPalette(const QPalette& window) {
    QPalette pal = window;
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    return pal;
}

// A read-only field on the button face.
QPalette ReadOnlyPalette(const QPalette& window) {
    QPalette pal = window;
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    return pal;
}

// Fusion draws a slider's tick marks in its window colour made darker when that colour is
// dark, else in its highlight colour made darker; on a dark panel either nearly vanishes.
// There the slider gets both colours such that their darker shades stand out from the panel
// as the texts do, by 4.5:1. The Windows style draws ticks in the text colour.
QPalette SliderPalette(const QPalette& panel) {
    const QColor face = panel.color(QPalette::Window);
    if (!IsDarkBackground(face, panel.color(QPalette::WindowText))) return panel;
    QPalette pal = panel;
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Highlight}) {
        // 4.6: the style's drawing rounds the shade by a unit here and there
        QColor colour = ReadableColor(panel.color(role).darker(140), face, 4.6).lighter(140).toHsv();
        // lighter() stops at full value and both round: step on, paler once at full value,
        // until the shade the style draws holds
        while (ContrastRatio(colour.toRgb().darker(140), face) < 4.6 && colour.hsvSaturation() > 0)
            colour.setHsv(colour.hsvHue(),
                          colour.value() < 255 ? colour.hsvSaturation() : colour.hsvSaturation() - 1,
                          qMin(255, colour.value() + 1));
        pal.setColor(role, colour.toRgb());
    }
    return pal;
}

const char* const kHelpLines[] = {
    "MissionEdit-Tasten:",
    "1 = 1.Player (man selbst)",
    "2 = 2.Player",
    "3...",
    "",
    "^ = Anzeige Status aller Objekte",
    "Einf   oder   F = KontextMenü",
    "Entf   oder   D = Entfernt gewähltes Objekt",
    "Shift+D\t= entfernt mark. Objekt OHNE Nachfrage",
    "Strg+H  = Ändert Mark.Modus",
    "Strg+S  = Speichern-Dialog",
    "Strg+L  = Öffnen-Dialog",
    "Strg+C  = Kopiert Objekt in Zwischenablage",
    "Strg+V  = Einfügen aus Zwischenablage",
    "V+Maus bewegen = verschiebt Objekt",
    "C+Maus links/rechts bewegen = dreht Objekt",
    "",
    "Kontext-Menü:",
    "1. Gebäude",
    "2. 3D-Modelle (*.m3d) laden",
    "3. Scourge",
    "4. ??",
    "5. Gelände-Einflüsse (Geo)",
};

} // namespace

const QList<PictureButtonKey>& PictureButtonKeys() {
    // Alt and the first letter of the label beside the button or of its hint; F1 for help.
    static const QList<PictureButtonKey> keys{
        {"sbDir", "Alt+P", "Spielordner ändern (die Schaltfläche neben \"Pfad:\")", false},
        {"sbMissionEditHelp", "F1", "Hilfe zu MissionEdit", false},
        {"sbAllMissions", "Alt+A", "Alle Missionen erfüllt (Seite \"Profile und Missionen\")", true},
        {"sbInfo", "Alt+I", "Info", false},
    };
    return keys;
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quelvaris-Config"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(540, 408);
    setFont(WindowFont());
    BuildControls();
    ShowPictures();
    UsePaletteColours();
    ClickOnReturn(this);
    BindEvents();
    BindPictureButtonKeys();
}

TForm1::~TForm1() {
    FormDestroy();
    delete ts_MissionEditHelp; // taken out of the tab widget, so no parent deletes it
}

void TForm1::BindPictureButtonKeys() {
    for (const PictureButtonKey& key : PictureButtonKeys()) {
        auto* shortcut = new QShortcut(QKeySequence(QLatin1String(key.Keys)), this);
        // The buttons on the pages exist once the pages are built: the key builds them, as a
        // click on "Standard" does, so that it acts before the first load as after it.
        connect(shortcut, &QShortcut::activated, this, [this, key] {
            BuildPages();
            auto* button = findChild<TSpeedButton*>(QLatin1String(key.Button));
            if (button->isEnabled() && (!key.WhileShown || button->isVisible())) button->click();
        });
    }
}

void TForm1::LookForDevEnvOn(const QByteArray& display) {
    m_display = display;
    m_devEnvOnOwnConnection = true;
}

std::future<bool> TForm1::StartDevEnvLookup() {
    if (m_devEnvOnOwnConnection) {
        m_devEnvOnOwnConnection = false;
        return std::async(std::launch::async, [display = m_display] { return IsDevEnvRunning(display); });
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11) return std::async(std::launch::deferred, [c = x11->connection()] { return IsDevEnvRunning(c); });
    return std::async(std::launch::deferred, [display = m_display] { return IsDevEnvRunning(display); });
}

void TForm1::BuildControls() {
    Label1 = MakeLabel(this, "Label1", 16, 12, 25, 13, QStringLiteral("Pfad:"));
    FitToText(Label1);
    edDir = Make<QLineEdit>(this, "edDir", 72, 8, 429, 21);
    ReadOnlyField(edDir);
    sbDir = Make<TSpeedButton>(this, "sbDir", 501, 8, 23, 21);
    pc = Make<QTabWidget>(this, "pc", 16, 40, 509, 329);
    btQuelStd = Make<QPushButton>(this, "btQuelStd", 16, 376, 75, 25);
    btQuelStd->setText(QStringLiteral("Standard"));
    btQuelStd->setToolTip(Tip(QStringLiteral("Setzt alles auf die Standard-Werte zurück")));
    btReload = Make<QPushButton>(this, "btReload", 96, 376, 75, 25);
    btReload->setText(QStringLiteral("Reload"));
    btReload->setToolTip(Tip(QStringLiteral("Erneutes Einlesen der Einstellungen")));
    btCreateReg = Make<QPushButton>(this, "btCreateReg", 176, 376, 97, 25);
    btCreateReg->setText(QStringLiteral("Struktur anlegen"));
    btCreateReg->setToolTip(Tip(QStringLiteral(
        "Erzeugt in der Registry die Einträge - Praktisch, wenn die \rInstallation auf eine fest "
        "eingebaute Platte erfolgte und der Aufruf \rvon verschiedenen Wechselplatten.\r...oder "
        "wenn es einfach nur kopiert wurde ;)")));
    sbInfo = Make<TSpeedButton>(this, "sbInfo", 304, 373, 31, 29);
    sbInfo->setIconSize(QSize(32, 32));
    btOk = Make<QPushButton>(this, "btOk", 371, 376, 75, 25);
    btOk->setText(QStringLiteral("Speichern"));
    btCancel = Make<QPushButton>(this, "btCancel", 451, 376, 75, 25);
    btCancel->setText(QStringLiteral("Schließen"));
    fd = new TFolderDialog(this);
    fd->setObjectName(QStringLiteral("fd"));
    fd->Title = QStringLiteral("Quelvaris-Verzeichnis angeben");

    // The activation hides the pages and the setup button before the load; hidden from the
    // start, a page with unloaded values is never painted. The pages' controls are built by
    // the first load (BuildPages), or earlier by a command that needs them.
    pc->setVisible(false);
    btCreateReg->setVisible(false);
    // Labels and picture buttons take no focus; the others in the window's order.
    for (QWidget* w : {static_cast<QWidget*>(edDir), static_cast<QWidget*>(pc)})
        w->setFocusPolicy(Qt::StrongFocus);
    SetTabOrder();
    Label1->setBuddy(edDir);
    sbDir->setAccessibleName(QStringLiteral("Spielordner ändern"));
    sbInfo->setAccessibleName(QStringLiteral("Info"));
}

void TForm1::BuildPages() {
    if (m_pagesBuilt) return;
    m_pagesBuilt = true;
    auto page = [this](const char* name, const QString& tab) {
        QWidget* w = new QWidget;
        w->setObjectName(QLatin1String(name));
        pc->addTab(w, tab);
        return w;
    };
    ts_Quelvaris = page("ts_Quelvaris", QStringLiteral("Allgemein"));
    ts_Mission = page("ts_Mission", QStringLiteral("Profile und Missionen"));
    ts_Control = page("ts_Control", QStringLiteral("Steuerung (nur Info)"));
    // The help page is never offered: outside the tab widget and without a parent, so that
    // no screen reader lists it either; its text stays the help box's source.
    ts_MissionEditHelp = new QWidget;
    ts_MissionEditHelp->setObjectName(QStringLiteral("ts_MissionEditHelp"));
    ts_MissionEditHelp->setFont(font());
    ts_Plan = page("ts_Plan", QStringLiteral("Planung"));

    BuildOptionsPage();
    BuildProfilesPage();
    BuildKeysPage();
    // The other labels and check boxes of a page fit their text when the page is first shown.
    // (The speed labels are placed here by what the slider paints: placed at the page's first
    // show instead, Fusion painted the tick marks in another colour from then on.)
    for (QWidget* w : {ts_Quelvaris, ts_Mission, ts_Control})
        OnFirstShow(w, [w] {
            for (QWidget* c : w->findChildren<QWidget*>())
                if (qobject_cast<QLabel*>(c) || qobject_cast<TCheckBox*>(c)) FitToText(c);
        });

    BuildHelpPages();
    SetTabOrder();
    NamePageControls();
    BindPageEvents();
    sbMissionEditHelp->setIcon(HelpIcon());
    sbAllMissions->setIcon(PadlockIcon());
    UsePaletteColours();
}

void TForm1::BuildHelpPages() {
    m_MissionEditHelp = Make<QPlainTextEdit>(ts_MissionEditHelp, "m_MissionEditHelp", 8, 8, 477, 284);
    m_MissionEditHelp->setReadOnly(true);
    m_MissionEditHelp->setTabChangesFocus(true);
    QStringList help;
    for (const char* line : kHelpLines)
        help << QString::fromUtf8(line);
    m_MissionEditHelp->setPlainText(help.join(u'\n'));

    m_Plan = Make<QPlainTextEdit>(ts_Plan, "m_Plan", 8, 8, 481, 289);
    m_Plan->setReadOnly(true);
    m_Plan->setTabChangesFocus(true);
    m_Plan->setFrameStyle(QFrame::NoFrame);
    m_Plan->setPlainText(QStringList{
        QStringLiteral("Noch geplant:"), QStringLiteral("*****************"),
        QStringLiteral("- Bei Level-Start mit Kamera-Bewegung sind schwarze Ränder zu sehen"),
        QStringLiteral("   -> Console einschalten"),
        QStringLiteral("- Mal sehen, was die Level noch so hergeben..."), QString(),
        QStringLiteral("- Fixes ??? (gibts Probs? Bitte melden [") + kContactAddress + QStringLiteral("])")}
                             .join(u'\n'));
}

void TForm1::SetTabOrder() {
    // Tab goes from the tab bar into the open page (the hidden pages' controls are passed
    // over), then to the buttons below.
    QList<QWidget*> chain{edDir, pc};
    if (m_pagesBuilt) {
        chain << cbLang;
        for (const OptionSwitch& row : OptionSwitches())
            if (!row.FocusLast) chain << this->*row.Box;
        chain << cb_Resolution << tb_GameSpeed << bt_MenuAnimationSpeedFactor;
        for (const OptionSwitch& row : OptionSwitches())
            if (row.FocusLast) chain << this->*row.Box;
        chain << lb_Profil << cb_LastMission << cb_Profil << lb << lbKeys << m_Plan;
    }
    chain << btQuelStd << btReload << btOk << btCancel << btCreateReg;
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        QWidget::setTabOrder(chain[i], chain[i + 1]);
}

void TForm1::NamePageControls() {
    // What a screen reader says of each control: the label beside it (its buddy), the hint or
    // the dialog it opens for a picture button, its label or page for the rest.
    for (const auto& [label, control] :
         std::initializer_list<std::pair<QLabel*, QWidget*>>{{Label2, cbLang},
                                                             {Label15, cb_Resolution},
                                                             {Label3, cb_GameSpeed},
                                                             {Label7, edAnSpd},
                                                             {Label10, cb_Profil},
                                                             {Label13, lb_Profil},
                                                             {Label14, cb_LastMission},
                                                             {Label11, lb},
                                                             {Label12, lbKeys}}) {
        label->setBuddy(control);
        // Lists do not take their name from a buddy.
        if (qobject_cast<QAbstractItemView*>(control)) control->setAccessibleName(label->text());
    }
    for (const auto& [control, name] : std::initializer_list<std::pair<QWidget*, QString>>{
             {tb_GameSpeed, QStringLiteral("GameSpeed")},
             {bt_MenuAnimationSpeedFactor, QStringLiteral("Menü-Animation")},
             {sbMissionEditHelp, QStringLiteral("Hilfe zu MissionEdit")},
             {sbAllMissions, QStringLiteral("Alle erfüllt")},
             {m_Plan, QStringLiteral("Planung")}})
        control->setAccessibleName(name);
    // A slider's position as its labels or its field say it, for a screen reader to read out
    // after the number.
    connect(tb_GameSpeed, &QSlider::valueChanged, this, [this](int position) {
        const QLabel* labels[] = {Label4, Label5, Label6};
        tb_GameSpeed->setAccessibleDescription(position >= 0 && position < 3 ? labels[position]->text()
                                                                             : QString());
    });
    tb_GameSpeed->setAccessibleDescription(Label5->text());
    connect(edAnSpd, &QLineEdit::textChanged, bt_MenuAnimationSpeedFactor,
            &QWidget::setAccessibleDescription);
}

// After the controls, which take longer to build than the pictures take to draw on their
// thread.
void TForm1::ShowPictures() {
    sbDir->setIcon(FolderIcon());
    sbInfo->setIcon(SmileyIcon());
    setWindowIcon(AppIcon());
}

void TForm1::UsePaletteColours() {
    const QPalette window = palette();
    edDir->setPalette(ReadOnlyPalette(window));
    if (!m_pagesBuilt) return;
    for (QLineEdit* field : {cb_GameSpeed, edAnSpd})
        field->setPalette(ReadOnlyPalette(window));
    for (const auto& [panel, slider] : {std::pair<QFrame*, QSlider*>{pnl_GameSpeed, tb_GameSpeed},
                                        {pnl_MenuAnimation, bt_MenuAnimationSpeedFactor}}) {
        panel->setPalette(PanelPalette(window));
        slider->setPalette(SliderPalette(PanelPalette(window)));
    }
    // The planning page's text is blue on the button face; on a dark face a lighter blue.
    QPalette plan = window;
    plan.setColor(QPalette::Base, window.color(QPalette::Button));
    plan.setColor(QPalette::Text, ReadableColor(Qt::blue, window.color(QPalette::Button), 4.5));
    m_Plan->setPalette(plan);
    ColourLastMission();
}

void TForm1::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange) UsePaletteColours();
}

void TForm1::BindEvents() {
    connect(btOk, &QPushButton::clicked, this, [this] { Guarded([this] { btClick(btOk); }); });
    connect(btCancel, &QPushButton::clicked, this, [this] { Guarded([this] { btClick(btCancel); }); });
    Bind(btQuelStd, &QPushButton::clicked, &TForm1::btQuelStdClick);
    Bind(btReload, &QPushButton::clicked, &TForm1::btReloadClick);
    Bind(btCreateReg, &QPushButton::clicked, &TForm1::btCreateRegClick);
    Bind(sbDir, &QToolButton::clicked, &TForm1::sbDirClick);
    Bind(sbInfo, &QToolButton::clicked, &TForm1::sbInfoClick);
}

void TForm1::BindPageEvents() {
    Bind(sbMissionEditHelp, &QToolButton::clicked, &TForm1::sbMissionEditHelpClick);
    // Combo boxes: only the user's own choice (and typing into the resolution box) runs a handler.
    Bind(cbLang, &QComboBox::activated, &TForm1::cbLangChange);
    Bind(cb_Resolution, &QComboBox::activated, &TForm1::cb_ResolutionChange);
    Bind(cb_Resolution->lineEdit(), &QLineEdit::textEdited, &TForm1::cb_ResolutionChange);
    Bind(lb_Profil, &TListBox::Click, &TForm1::lb_ProfilClick);
    Bind(lb, &TListBox::Click, &TForm1::lbClick);
    Bind(cb_LastMission, &QComboBox::activated, &TForm1::cb_LastMissionChange);
    Bind(cb_Profil, &QComboBox::activated, &TForm1::cb_ProfilChange);
    Bind(sbAllMissions, &QToolButton::clicked, &TForm1::sbAllMissionsClick);
    // Sliders: every change of position, by the user or the program.
    Bind(tb_GameSpeed, &QSlider::valueChanged, &TForm1::tb_GameSpeedChange);
    Bind(bt_MenuAnimationSpeedFactor, &QSlider::valueChanged, &TForm1::bt_MenuAnimationSpeedFactorChange);
}

void TForm1::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const Exception& e) {
        ShowGeneralError(e.Message());
    } catch (const std::exception& e) {
        ShowGeneralError(QString::fromLocal8Bit(e.what()));
    }
}

bool TForm1::event(QEvent* e) {
    const bool result = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        Guarded([this] { FormActivate(); });
        emit FirstLoadDone();
    }
    return result;
}

void TForm1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (m_shown) return;
    m_shown = true;
    if (const QScreen* screen = this->screen()) {
        const QRect r = frameGeometry();
        move(screen->availableGeometry().center() - QPoint(r.width() / 2, r.height() / 2));
    }
    FormShow();
}

void TForm1::FormShow() {
    btOk->setEnabled(false);
}

void TForm1::FormDestroy() {
    KeyNameList.clear();
    SectionList.clear();
}

void TForm1::sbInfoClick() {
    MsgBox(QStringLiteral("Info"),
           QStringLiteral("Fehler oder Vorschläge dürfen gemeldet werden an\r") + kContactAddress, 0);
}

void TForm1::sbMissionEditHelpClick() {
    QString text;
    for (const QString& line : m_MissionEditHelp->toPlainText().split(u'\n'))
        text += line + QStringLiteral("\r\n");
    MsgBox(QStringLiteral("Hilfe zu MissionEdit"), text, MsgInfo);
}
