/*
 * Runs the OpenGL clock. A background thread asks the GUI thread whether the shown second has
 * changed, and the widget repaints when it has. initializeGL sets up a lit fixed-function scene,
 * and paintGL draws the face, hour marks, hub and hands from HandAngles. StopClock keeps the GUI
 * event loop turning while it waits, so the thread's blocking calls can finish.
 */
#include "about/ClockWidget.h"

#include "about/ClockMath.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSurfaceFormat>
#include <QTime>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>

namespace folianth {

namespace {
// freeglut's solids need glutInit once, and glutInit ends the process without a display:
// it runs when the first clock is made, on the display the widget is on.
void InitGlutOnce() {
    static bool done = false;
    if (done) return;
    int argc = 1;
    char name[] = "folianth";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    done = true;
}
} // namespace

// The compatibility profile keeps the glBegin calls and the matrix stack that paintGL uses, and
// the 24-bit depth buffer serves GL_DEPTH_TEST.
void UseClockSurfaceFormat() {
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);
}

TClockWidget::TClockWidget(QWidget* parent) : QOpenGLWidget(parent) {
    Clock = [] { return std::int64_t(QTime::currentTime().msecsSinceStartOfDay()); };
    setFixedSize(100, 100);
}

TClockWidget::~TClockWidget() {
    StopClock();
}

void TClockWidget::StartClock() {
    if (FRunning) return;
    FStop = false;
    FRunning = true;
    // The thread never touches the widget itself: each Tick runs on the GUI thread. The blocking
    // connection keeps the local drew alive until that call returns.
    FThread = std::thread([this] {
        while (!FStop) {
            bool drew = false;
            QMetaObject::invokeMethod(
                this, [this, &drew] { drew = Tick(); }, Qt::BlockingQueuedConnection);
            // After a drawing the loop asks again at once. That call finds the same second and the
            // thread sleeps, so polling runs about every 50 ms.
            if (!drew) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FRunning = false;
    });
}

void TClockWidget::StopClock() {
    if (!FThread.joinable()) return;
    FStop = true;
    // The thread may be waiting for the GUI thread to run its drawing: keep serving it.
    while (FRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    FThread.join();
}

bool TClockWidget::Tick() {
    // At t = 3723000, second is 3. A repeat of the last drawn second draws nothing.
    const int second = int((Clock() / 1000) % 60);
    if (second == FLastSecond) return false;
    FLastSecond = second;
    // repaint draws before it returns, so the drawing is done when the thread's blocking call
    // comes back.
    repaint();
    return true;
}

void TClockWidget::initializeGL() {
    InitGlutOnce();
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Near 1 and far 5: paintGL places the scene at z = −2, inside that range.
    gluPerspective(45, 1, 1, 5);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // With colour material on, each glColor3f also sets the ambient and diffuse colour of the lit
    // surfaces.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    const GLfloat position[] = {1, 1, -1, 1}; // a positional light (w = 1)
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

void TClockWidget::paintGL() {
    const std::int64_t t = Clock();
    const THandAngles a = HandAngles(t);
    // The low byte is red, then green, then blue, matching the packing done in the about window.
    glClearColor((BackgroundColour & 0xFF) / 255.0f, ((BackgroundColour >> 8) & 0xFF) / 255.0f,
                 ((BackgroundColour >> 16) & 0xFF) / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0, 0, -2);
    // The face: a sphere flattened into a disc.
    glColor3f(0.5f, 0.25f, 0);
    glPushMatrix();
    glScalef(1, 1, 0.1f);
    glutSolidSphere(0.6, 36, 36);
    glPopMatrix();
    // The hour marks.
    glColor3f(0, 0.5f, 1);
    for (int i = 0; i < 12; ++i) {
        glPushMatrix();
        // Marks are placed every 30 degrees at radius 0.45, just inside the disc's radius of 0.6.
        glRotatef(float(i * 30), 0, 0, -1);
        glTranslatef(0.45f, 0, 0.05f);
        glutSolidTorus(0.01, 0.025, 8, 16);
        glPopMatrix();
    }
    // The hub.
    glColor3f(1, 0.5f, 0);
    glutSolidSphere(0.1, 16, 8);
    // The hands: lines from the black centre to the coloured tip.
    glDisable(GL_LIGHTING);
    const struct {
        double angle;
        float r, g, b, z, width, tip;
    } hands[] = {{a.Hours, 0, 1, 0, 0.06f, 6, 0.3f},
                 {a.Minutes, 0, 0, 1, 0.07f, 3, 0.45f},
                 {a.Seconds, 1, 0, 0, 0.08f, 1.5f, 0.4f}};
    // Lighting is off here, so the vertex colours show as given. The growing z puts the second
    // hand over the minute hand, and the minute hand over the hour hand.
    for (const auto& h : hands) {
        glPushMatrix();
        // Rotating about −z turns clockwise as seen by the viewer, and each hand is drawn along
        // +y, so an angle of 0 points at 12.
        glRotatef(float(h.angle), 0, 0, -1);
        glTranslatef(0, 0, h.z);
        glLineWidth(h.width);
        glBegin(GL_LINES);
        glColor3f(0, 0, 0);
        glVertex3f(0, 0, 0);
        glColor3f(h.r, h.g, h.b);
        glVertex3f(0, h.tip, 0);
        glEnd();
        glPopMatrix();
    }
    glEnable(GL_LIGHTING);
    // Waits for the drawing to complete before paintGL returns.
    glFinish();
}

} // namespace folianth
