#pragma once
// Asks which of several Wine prefixes that hold the game the editor opens.
#include "launchers/launchers.h"

#include <optional>

class QTreeWidget;
class QWidget;

// The chooser's list: a row for each find, names shown readably (bytes that are not UTF-8 and
// control characters as \xHH), each cell's whole text as its tooltip, the columns as wide as
// their contents and widened or narrowed by the player.
void FillPrefixList(QTreeWidget& list, const QList<GamePrefix>& found);

// What the chooser gives besides the index of a find.
constexpr int kOpenDefaultPrefix = -1; // "~/.wine öffnen", offered when nothing was found
constexpr int kPickOtherFolder = -2;   // "Anderen Ordner wählen…"

// The index of the chosen prefix, kOpenDefaultPrefix or kPickOtherFolder, or nothing when the
// user cancelled. `preselected` is the row selected at first. With nothing found, it says so.
std::optional<int> ChoosePrefix(const QList<GamePrefix>& found, int preselected, QWidget* parent = nullptr);

// Lets tests answer the dialog instead of a user.
namespace PrefixChooserSeam {
void StartRecording();
void StopRecording();
void QueueAnswer(std::optional<int> choice);
// The rows shown and the preselected row of each dialog shown while recording.
QList<std::pair<QStringList, int>> TakeShown();
} // namespace PrefixChooserSeam
