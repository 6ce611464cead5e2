"""The bench's tables in Markdown. Every figure comes from a Record filled
by measured runs; a tool whose run failed or extracted a different tree shows
its failure instead of a time."""
import statistics


class Record:
    """One tool on one shape: the seconds of each warm and cold run, the
    system CPU seconds of each warm run, the peak memory, and the first
    problem seen (after which the tool is not run again on that shape)."""

    def __init__(self, tool):
        self.tool = tool
        self.warm, self.cold, self.system = [], [], []
        self.peak_kib = None
        self.problem = None

    def median(self, phase):
        values = getattr(self, phase)
        return statistics.median(values) if values and not self.problem else None


class ShapeResult:
    def __init__(self, label, records, runs):
        self.label, self.records, self.runs = label, records, runs

    def fastest_peer(self, phase):
        return self.fastest(phase, lambda tool: tool.peer)

    def floor(self, phase):
        return self.fastest(phase, lambda tool: tool.floor)

    def fastest(self, phase, which):
        timed = [(r.median(phase), r) for r in self.records.values() if which(r.tool) and r.median(phase) is not None]
        return min(timed, key=lambda pair: pair[0])[1] if timed else None


def seconds_text(value):
    if value is None:
        return "–"
    if value < 0.01:
        return "%.1f ms" % (value * 1000)
    if value < 0.1:
        return "%.0f ms" % (value * 1000)
    return "%.2f s" % value


def memory_text(kib):
    return "–" if kib is None else "%.1f MB" % (kib / 1024)


def ratio_text(mine, theirs):
    return "%.2f" % (mine / theirs) if mine is not None and theirs else "–"


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def failed_text(record):
    return "failed" if record.problem else None


def ratio_cells(record, result, phase):
    """Our time, the fastest peer's name and time, and the ratio."""
    return [failed_text(record) or seconds_text(record.median(phase))] + against(record, result.fastest_peer(phase), phase)


def against(record, other, phase):
    """The other tool's name and time, and our time divided by its."""
    if other is None:
        return ["–", "–"]
    name = other.tool.key if other.tool.peer else other.tool.label.split(": ", 1)[-1]
    return ["%s %s" % (name, seconds_text(other.median(phase))), ratio_text(record.median(phase), other.median(phase))]


def speed_table(results, cold):
    """One row per shape for the console, one per further front end timed
    on a shape (the dialog rows), each against that shape's fastest peer
    and its floor (the fastest of the floor programs that ran on it)."""
    phases = ["warm"] + (["cold"] if cold else [])
    header = ["shape"]
    for phase in phases:
        header += ["ours " + phase, "fastest peer " + phase, "ratio " + phase, "floor " + phase, "÷ floor " + phase]
    rows = []
    for result in results:
        for record in result.records.values():
            if record.tool.peer or record.tool.floor:
                continue
            label = result.label if record.tool.key == "ours" else "%s: %s" % (result.label, record.tool.label)
            row = [label]
            for phase in phases:
                row += ratio_cells(record, result, phase) + against(record, result.floor(phase), phase)
            rows.append(row)
    return table(header, rows)


def columns_of(results):
    keys = []
    for result in results:
        for key in result.records:
            if key not in keys:
                keys.append(key)
    return keys


def per_tool_table(results, cell):
    keys = columns_of(results)
    labels = {}
    for result in results:
        for key, record in result.records.items():
            labels.setdefault(key, record.tool.label)
    rows = []
    for result in results:
        row = [result.label]
        for key in keys:
            record = result.records.get(key)
            row.append("–" if record is None else failed_text(record) or cell(record))
        rows.append(row)
    return table(["shape"] + [labels[k] for k in keys], rows)


def medians_table(results, cold):
    if cold:
        return per_tool_table(results, lambda r: "%s / %s" % (seconds_text(r.median("warm")), seconds_text(r.median("cold"))))
    return per_tool_table(results, lambda r: seconds_text(r.median("warm")))


def memory_table(results):
    return per_tool_table(results, lambda r: memory_text(r.peak_kib))


def system_table(results):
    return per_tool_table(results, lambda r: seconds_text(r.median("system")))


def builder_table(result, cold):
    builder, copy = result.records["builder"], result.records["cp"]
    header = ["archive", "builder warm", "cp warm", "ratio warm"]
    row = [result.label, failed_text(builder) or seconds_text(builder.median("warm")),
           seconds_text(copy.median("warm")), ratio_text(builder.median("warm"), copy.median("warm"))]
    if cold:
        header += ["builder cold", "cp cold", "ratio cold"]
        row += [failed_text(builder) or seconds_text(builder.median("cold")), seconds_text(copy.median("cold")),
                ratio_text(builder.median("cold"), copy.median("cold"))]
    header += ["peak builder", "peak cp"]
    row += [memory_text(builder.peak_kib), memory_text(copy.peak_kib)]
    return table(header, [row])


def problems(results):
    lines = []
    for result in results:
        for record in result.records.values():
            if record.problem:
                lines.append("- %s, %s: %s" % (result.label, record.tool.label, record.problem))
    return lines


def meter_table(result, cold):
    """The dialog on an X server, meter shown, as it comes and hidden, and
    on weston, each against the console run."""
    header = ["run", "warm"] + (["cold"] if cold else []) + ["peak memory"]
    rows = []
    for record in result.records.values():
        row = [record.tool.label, failed_text(record) or seconds_text(record.median("warm"))]
        if cold:
            row.append(failed_text(record) or seconds_text(record.median("cold")))
        rows.append(row + [memory_text(record.peak_kib)])
    console = result.records.get("ours")
    for key, label in (("xvfb-show", "shown"), ("xvfb-auto", "as it comes"), ("xvfb-hide", "hidden"),
                       ("weston-show", "weston, shown"), ("weston-hide", "weston, hidden")):
        record = result.records.get(key)
        if not (record and console):
            continue
        row = [label + " ÷ console", ratio_text(record.median("warm"), console.median("warm"))]
        if cold:
            row.append(ratio_text(record.median("cold"), console.median("cold")))
        rows.append(row + ["–"])
    return table(header, rows)
