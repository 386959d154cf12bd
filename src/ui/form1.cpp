#include "ui/form1.h"

#include "tools/tools.h"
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
// Free pixels at least between a slider's tick marks and their labels (Fusion leaves three
// by design; the Windows style's longer ticks leave room for two before the frame), and
// between the labels' text and their panel's frame.
const int kTickGap = 2;
const int kFrameGap = 1;

namespace {

template <class T> T* Make(QWidget* parent, const char* name, int x, int y, int w, int h) {
    T* c = new T(parent);
    c->setObjectName(QLatin1String(name));
    c->setGeometry(x, y, w, h);
    return c;
}

// Labels and check boxes grow to their text, so that none is cut off.
void FitToText(QWidget* w) {
    w->resize(qMax(w->width(), w->sizeHint().width()), w->height());
}

// Runs `fit` once, when `page` is first shown: before it is first painted and on the screen it
// is shown on. Measuring text and rendering costs time at the start, where no page is shown
// before the load.
void OnFirstShow(QWidget* page, std::function<void()> fit) {
    class Watcher : public QObject {
    public:
        Watcher(QWidget* page, std::function<void()> fit) : QObject(page), m_fit(std::move(fit)) {
            page->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show && watched == parent()) {
                watched->removeEventFilter(this);
                m_fit();
                deleteLater();
            }
            return false;
        }

    private:
        std::function<void()> m_fit;
    };
    new Watcher(page, std::move(fit));
}

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& text) {
    QLabel* l = Make<QLabel>(parent, name, x, y, w, h);
    l->setText(text);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

// Tooltips are given with "\r" as the line break.
QString Tip(QString text) {
    return text.replace(u'\r', u'\n');
}

// A raised panel on the light page: a button-face plate, so that its light upper edge shows.
void RaisedPanel(QFrame* f) {
    f->setFrameStyle(QFrame::Panel | QFrame::Raised);
    f->setAutoFillBackground(true);
}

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

void ReadOnlyField(QLineEdit* e) {
    e->setReadOnly(true);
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

TCheckBox* MakeCheck(QWidget* parent, const char* name, QRect place, const QString& text,
                     const QString& tip) {
    TCheckBox* c = Make<TCheckBox>(parent, name, place.x(), place.y(), place.width(), place.height());
    c->setText(text);
    c->setToolTip(Tip(tip));
    return c;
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

    // "Allgemein"
    QWidget* q = ts_Quelvaris;
    Label2 = MakeLabel(q, "Label2", 16, 12, 43, 13, QStringLiteral("Sprache:"));
    cbLang = Make<QComboBox>(q, "cbLang", 64, 8, 113, 21);
    cbLang->setMaxVisibleItems(20);
    Label15 = MakeLabel(q, "Label15", 224, 12, 50, 13, QStringLiteral("Auflösung:"));
    cb_Resolution = Make<QComboBox>(q, "cb_Resolution", 312, 8, 105, 21);
    cb_Resolution->setEditable(true);
    cb_Resolution->setInsertPolicy(QComboBox::NoInsert);
    cb_Resolution->setMaxVisibleItems(10);
    for (const OptionSwitch& row : OptionSwitches())
        this->*row.Box =
            MakeCheck(q, row.Name, row.Place, QString::fromUtf8(row.Text), QString::fromUtf8(row.Tip));
    sbMissionEditHelp = Make<TSpeedButton>(q, "sbMissionEditHelp", 117, 110, 23, 22);
    Label3 = MakeLabel(q, "Label3", 224, 64, 62, 13, QStringLiteral("GameSpeed:"));
    cb_GameSpeed = Make<QLineEdit>(q, "cb_GameSpeed", 224, 80, 57, 21);
    ReadOnlyField(cb_GameSpeed);
    cb_GameSpeed->setFocusPolicy(Qt::NoFocus);
    pnl_GameSpeed = Make<QFrame>(q, "pnl_GameSpeed", 312, 56, 57, 57);
    RaisedPanel(pnl_GameSpeed);
    tb_GameSpeed = Make<TTrackBar>(pnl_GameSpeed, "tb_GameSpeed", 1, 2, 24, 52);
    tb_GameSpeed->setOrientation(Qt::Vertical);
    tb_GameSpeed->setInvertedAppearance(true); // position 0 at the top
    tb_GameSpeed->setInvertedControls(true);
    tb_GameSpeed->setRange(0, 2);
    tb_GameSpeed->setSingleStep(1);
    tb_GameSpeed->setPageStep(1);
    tb_GameSpeed->setTickPosition(QSlider::TicksRight);
    tb_GameSpeed->setTickInterval(1);
    tb_GameSpeed->setValue(1);
    Label4 = MakeLabel(pnl_GameSpeed, "Label4", 25, 5, 30, 13, QStringLiteral("50%"));
    Label5 = MakeLabel(pnl_GameSpeed, "Label5", 25, 21, 30, 13, QStringLiteral("100%"));
    Label6 = MakeLabel(pnl_GameSpeed, "Label6", 25, 37, 30, 13, QStringLiteral("200%"));
    for (QLabel* l : {Label4, Label5, Label6}) {
        l->setIndent(2); // a gap between the slider's tick marks and the text
        FitToText(l);
    }
    PlaceTickLabels(tb_GameSpeed, {Label4, Label5, Label6}, pnl_GameSpeed, kTickGap, kFrameGap);
    Label7 = MakeLabel(q, "Label7", 224, 128, 79, 13, QStringLiteral("Menü-Animation:"));
    edAnSpd = Make<QLineEdit>(q, "edAnSpd", 224, 141, 49, 21);
    ReadOnlyField(edAnSpd);
    edAnSpd->setFocusPolicy(Qt::NoFocus);
    pnl_MenuAnimation = Make<QFrame>(q, "pnl_MenuAnimation", 312, 128, 148, 42);
    RaisedPanel(pnl_MenuAnimation);
    bt_MenuAnimationSpeedFactor =
        Make<TTrackBar>(pnl_MenuAnimation, "bt_MenuAnimationSpeedFactor", 2, 2, 143, 25);
    bt_MenuAnimationSpeedFactor->setOrientation(Qt::Horizontal);
    bt_MenuAnimationSpeedFactor->setRange(0, 6);
    bt_MenuAnimationSpeedFactor->setSingleStep(1);
    bt_MenuAnimationSpeedFactor->setPageStep(1);
    bt_MenuAnimationSpeedFactor->setTickPosition(QSlider::TicksBelow);
    bt_MenuAnimationSpeedFactor->setTickInterval(1);
    bt_MenuAnimationSpeedFactor->setValue(1);
    Label8 = MakeLabel(pnl_MenuAnimation, "Label8", 7, 26, 45, 13, QStringLiteral("Langsam"));
    Label9 = MakeLabel(pnl_MenuAnimation, "Label9", 106, 26, 40, 13, QStringLiteral("Schnell"));
    FitToText(Label8);
    FitToText(Label9);
    PlaceTickLabels(bt_MenuAnimationSpeedFactor, {Label8, Label9}, pnl_MenuAnimation, kTickGap, kFrameGap);

    // "Profile und Missionen"
    QWidget* m = ts_Mission;
    Label10 = MakeLabel(m, "Label10", 8, 12, 72, 13, QStringLiteral("Profil (gewählt):"));
    cb_Profil = Make<QComboBox>(m, "cb_Profil", 8, 32, 185, 21);
    cb_Profil->setMaxVisibleItems(20);
    cb_Profil->setToolTip(Tip(QStringLiteral("Voreingestellt beim Start")));
    Bevel1 = Make<QFrame>(m, "Bevel1", 4, 64, 193, 199);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Label13 = MakeLabel(m, "Label13", 8, 72, 26, 13, QStringLiteral("Profil:"));
    lb_Profil = Make<TListBox>(m, "lb_Profil", 8, 88, 185, 113);
    Label14 = MakeLabel(m, "Label14", 8, 216, 73, 13, QStringLiteral("Erfüllte Mission:"));
    cb_LastMission = Make<QComboBox>(m, "cb_LastMission", 8, 232, 161, 21);
    sbAllMissions = Make<TSpeedButton>(m, "sbAllMissions", 168, 232, 23, 22);
    sbAllMissions->setToolTip(Tip(QStringLiteral("Alle erfüllt")));

    // "Steuerung (nur Info)"
    QWidget* c = ts_Control;
    Label11 = MakeLabel(c, "Label11", 8, 8, 39, 13, QStringLiteral("Bereich:"));
    lb = Make<TListBox>(c, "lb", 8, 24, 145, 268);
    Label12 = MakeLabel(c, "Label12", 168, 8, 36, 13, QStringLiteral("Tasten:"));
    lbKeys = Make<TListBox>(c, "lbKeys", 168, 24, 317, 268);

    // The other labels and check boxes of a page fit their text when the page is first shown.
    // (The speed labels are placed here by what the slider paints: placed at the page's first
    // show instead, Fusion painted the tick marks in another colour from then on.)
    for (QWidget* w : {ts_Quelvaris, ts_Mission, ts_Control})
        OnFirstShow(w, [w] {
            for (QWidget* c : w->findChildren<QWidget*>())
                if (qobject_cast<QLabel*>(c) || qobject_cast<TCheckBox*>(c)) FitToText(c);
        });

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

    SetTabOrder();
    NamePageControls();
    BindPageEvents();
    sbMissionEditHelp->setIcon(HelpIcon());
    sbAllMissions->setIcon(PadlockIcon());
    UsePaletteColours();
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
