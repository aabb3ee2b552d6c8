#pragma once
// Joins the windows of the subsystems to the main menu (menucommands.h).
// Called once before the main window is built.
void RegisterSubsystemCommands();
