#pragma once
// Shows the editor's message boxes as modal Qt boxes over the active window.
void InstallMsgBoxPresenter();
