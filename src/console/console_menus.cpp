/*
 * Builds the File, Actions and Help menus on the bar, and the tray's pop-up menu, all through one
 * helper. That helper creates each action, connects its triggered signal to run with the entry's
 * command, and registers it with the registry, so the registry can enable or disable every item of
 * a command together. Several commands appear in both the bar and the tray menu, so they get more
 * than one action each.
 */
#include "console/console_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "console/command_registry.h"

namespace q58 {

void BuildConsoleMenus(QMenuBar& menuBar, QMenu& trayMenu, CommandRegistry& registry,
                       const std::function<void(ConsoleCommand)>& run) {
    // run is copied into each action's slot, so the caller's function object need not outlive this
    // call. With the menu as context, the slot is disconnected when that menu is destroyed.
    const auto add = [&](QMenu* menu, const char* text, ConsoleCommand command) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        QObject::connect(action, &QAction::triggered, menu, [run, command] { run(command); });
        registry.AddAction(command, action);
        return action;
    };

    QMenu* file = menuBar.addMenu(QStringLiteral("&File"));
    add(file, "&Save", ConsoleCommand::Save);
    add(file, "&Load", ConsoleCommand::Load);
    file->addSeparator();
    add(file, "E&xit", ConsoleCommand::Exit);

    QMenu* actions = menuBar.addMenu(QStringLiteral("&Actions"));
    add(actions, "Manage &Device List...", ConsoleCommand::ManageDeviceList);
    actions->addSeparator();
    add(actions, "&Network Configuration...", ConsoleCommand::NetworkConfiguration);
    add(actions, "&Content Configuration...", ConsoleCommand::ContentConfiguration);
    add(actions, "&Satellite Configuration...", ConsoleCommand::SatelliteConfiguration);
    actions->addSeparator();
    add(actions, "&Reset Q58...", ConsoleCommand::Reset);
    actions->addSeparator();
    add(actions, "Signal &History...", ConsoleCommand::History);
    actions->addSeparator();
    add(actions, "&Minimize to tray", ConsoleCommand::Minimize);

    QMenu* help = menuBar.addMenu(QStringLiteral("&Help"));
    add(help, "&Contents", ConsoleCommand::Help);
    help->addSeparator();
    add(help, "&About Q58D Management Console", ConsoleCommand::About);

    // Open leads the tray menu and is its default action. It runs OpenConsole, the same command
    // the tray icon's activation sends.
    QAction* open = add(&trayMenu, "&Open Management Console", ConsoleCommand::OpenConsole);
    QFont bold = open->font();
    bold.setBold(true);
    open->setFont(bold);
    trayMenu.setDefaultAction(open);
    trayMenu.addSeparator();
    add(&trayMenu, "&Manage Device List...", ConsoleCommand::ManageDeviceList);
    trayMenu.addSeparator();
    add(&trayMenu, "&Network Configuration...", ConsoleCommand::NetworkConfiguration);
    add(&trayMenu, "&Content Configuration...", ConsoleCommand::ContentConfiguration);
    add(&trayMenu, "&Satellite Configuration...", ConsoleCommand::SatelliteConfiguration);
    trayMenu.addSeparator();
    add(&trayMenu, "&Reset Q58", ConsoleCommand::Reset);
    trayMenu.addSeparator();
    add(&trayMenu, "&Exit", ConsoleCommand::Exit);
    trayMenu.addSeparator();
    add(&trayMenu, "&About Q58 Management Console...", ConsoleCommand::About);
}

}  // namespace q58
