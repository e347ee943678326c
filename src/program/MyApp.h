#pragma once

#include <QMainWindow>
#include <memory>

class AppContext;
class Navigator;
class OrderDisplays;

// The main window: the navigator fills it. showWhenReady() is the window-ready action: 1500 x 820, that size
// as the minimum, centred, shown, maximised.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    Navigator& navigator() { return *navigator_; }
    void showWhenReady();

private:
    Navigator* navigator_;
};

// Registers every route of the program on navigator; "/order-displays" only when the run has order displays.
void installRoutes(Navigator& navigator, AppContext& ctx, OrderDisplays* displays = nullptr);

// After each upload tick of the registered BackgroundTaskService the unsent count is taken again (the
// sales screen's app bar shows the count). Nothing happens when no upload service is registered.
void followUploads(AppContext& ctx);

// The root application object: routes, the dark theme, the dialogs that answer the cashier's questions, and the
// splash screen as home, which gives way to the sign-in screen.
class MyApp {
public:
    static constexpr const char* title = "My App";

    explicit MyApp(AppContext& ctx, OrderDisplays* displays = nullptr);
    ~MyApp();
    MainWindow& window() { return *window_; }

private:
    std::unique_ptr<MainWindow> window_;
};
