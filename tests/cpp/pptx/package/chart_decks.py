"""Writes one small deck per chart family with python-pptx, for the chart
reading tests. Usage: chart_decks.py OUTPUT_FOLDER. Every deck holds one
chart on its first slide, built from the data below (the C++ test expects
the same data)."""
import os
import sys

from pptx import Presentation
from pptx.chart.data import BubbleChartData, CategoryChartData, XyChartData
from pptx.dml.color import RGBColor
from pptx.enum.chart import XL_CHART_TYPE, XL_LABEL_POSITION, XL_LEGEND_POSITION
from pptx.util import Inches, Pt

CATEGORIES = ["East", "West", "North", "South"]
SERIES = [("Q1", (1.5, 2, 3, 4)), ("Q2", (10, 20, 30, 40)), ("Q3", (5, None, 7, 8))]


def category_data(series=SERIES, number_format=None):
    data = CategoryChartData(number_format=number_format) if number_format else CategoryChartData()
    data.categories = CATEGORIES
    for name, values in series:
        data.add_series(name, values)
    return data


def new_chart(kind, data):
    prs = Presentation()
    slide = prs.slides.add_slide(prs.slide_layouts[6])
    frame = slide.shapes.add_chart(kind, Inches(1), Inches(1), Inches(8), Inches(5), data)
    return prs, frame.chart


def main(out):
    os.makedirs(out, exist_ok=True)

    prs, chart = new_chart(XL_CHART_TYPE.COLUMN_CLUSTERED, category_data(number_format="#,##0.0"))
    chart.has_title = True
    chart.chart_title.text_frame.text = "Sales"
    chart.has_legend = True
    chart.legend.position = XL_LEGEND_POSITION.BOTTOM
    chart.legend.include_in_layout = False
    chart.plots[0].series[0].format.fill.solid()
    chart.plots[0].series[0].format.fill.fore_color.rgb = RGBColor(0x12, 0x34, 0x56)
    plot = chart.plots[0]
    plot.has_data_labels = True
    plot.data_labels.show_value = True
    plot.data_labels.number_format = "0.0"
    plot.data_labels.number_format_is_linked = False
    plot.data_labels.position = XL_LABEL_POSITION.OUTSIDE_END
    plot.data_labels.font.size = Pt(9)
    plot.data_labels.font.bold = True
    point = plot.series[1].points[2]
    point.format.fill.solid()
    point.format.fill.fore_color.rgb = RGBColor(0xFF, 0x00, 0x00)
    point.data_label.text_frame.text = "Peak"
    value_axis = chart.value_axis
    value_axis.maximum_scale = 50
    value_axis.major_unit = 10
    value_axis.has_major_gridlines = True
    value_axis.tick_labels.number_format = '"$"#,##0'
    value_axis.tick_labels.number_format_is_linked = False
    prs.save(os.path.join(out, "column.pptx"))

    prs, chart = new_chart(XL_CHART_TYPE.BAR_STACKED, category_data())
    prs.save(os.path.join(out, "bar_stacked.pptx"))

    prs, chart = new_chart(XL_CHART_TYPE.LINE_MARKERS, category_data())
    chart.plots[0].series[0].smooth = True
    prs.save(os.path.join(out, "line.pptx"))

    prs, chart = new_chart(XL_CHART_TYPE.AREA_STACKED, category_data())
    prs.save(os.path.join(out, "area.pptx"))

    prs, chart = new_chart(XL_CHART_TYPE.PIE, category_data(SERIES[:1]))
    chart.plots[0].has_data_labels = True
    chart.plots[0].data_labels.show_percentage = True
    chart.plots[0].data_labels.show_value = False
    prs.save(os.path.join(out, "pie.pptx"))

    prs, chart = new_chart(XL_CHART_TYPE.DOUGHNUT, category_data(SERIES[:1]))
    prs.save(os.path.join(out, "doughnut.pptx"))

    prs, chart = new_chart(XL_CHART_TYPE.RADAR, category_data())
    prs.save(os.path.join(out, "radar.pptx"))

    data = XyChartData()
    s = data.add_series("Points")
    for x, y in ((1, 2), (2, 4), (3, 9)):
        s.add_data_point(x, y)
    prs, chart = new_chart(XL_CHART_TYPE.XY_SCATTER, data)
    prs.save(os.path.join(out, "scatter.pptx"))

    data = BubbleChartData()
    s = data.add_series("Bubbles")
    for x, y, size in ((1, 2, 5), (2, 4, 10), (3, 1, 20)):
        s.add_data_point(x, y, size)
    prs, chart = new_chart(XL_CHART_TYPE.BUBBLE, data)
    prs.save(os.path.join(out, "bubble.pptx"))


if __name__ == "__main__":
    main(sys.argv[1])
