#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QStackedWidget;

// The measurement side panel of the models that have one: a black column
// listing every distance and area by its letter, and the result of the chosen
// calculation. Passive: the drawings and caliper menus push texts into it and
// choose the page.
class LumoSideBar : public QWidget
{
    Q_OBJECT

public:
    enum Page { DistancePage, AreaPage, TeichholzPage, LaLoPage, LesionPage, PercentDiffPage, PercentChangePage };

    // The single panel; the first call creates it with that parent.
    static LumoSideBar *Instance(QWidget *parent);

    // Shows or hides the pages; the black column stays.
    void setStackedVisible(bool visible);
    // Empties both lists and the five results and shows the default page
    // (Distance when the quick-measure text taken at start-up names it, else
    // Area); the stack stays shown or hidden.
    void clearAllMeasurements();
    // By row of whichever list the shown page shows, and the lesion and
    // LA/LO labels when their page shows.
    void clearSelectedMeas(int row);
    // The line of the measurement with that letter, from whichever list
    // holds it whatever page shows; then the lesion and LA/LO rules above.
    void clearKeyedMeas(const QString &key);
    void clearDistMeas();
    void clearAreaMeas();
    void clearSelectedDistMeas(int row);
    void clearSelectedAreaMeas(int row);

    // For tests and pictures.
    QStackedWidget *pages() const { return m_stack; }
    QListWidget *distanceList() const { return m_distances; }
    QListWidget *areaList() const { return m_areas; }
    QLabel *label(Page page) const;

public Q_SLOTS:
    void changeStackedIndex(int index);
    void setDistMeas(QString &text);
    void setAreaMeas(QString text);
    void setlaloMeasure(QString text);
    void setlesionMeasure(QString text);
    void setTeichholzMeasure(QString text);
    void setPercentDiff(QString text);
    void setPercentChange(QString text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    explicit LumoSideBar(QWidget *parent);

    Page defaultPage() const;
    bool shows(Page page) const;
    void clearShownRatioResult();

    QStackedWidget *m_stack = nullptr;
    QListWidget *m_distances = nullptr;
    QListWidget *m_areas = nullptr;
    QLabel *m_teichholz = nullptr;
    QLabel *m_lalo = nullptr;
    QLabel *m_lesion = nullptr;
    QLabel *m_percentDiff = nullptr;
    QLabel *m_percentChange = nullptr;
    QString m_quickMeasure;
};
