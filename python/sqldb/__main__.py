"""python3 -m sqldb: a console that opens a database and drives one form.

    python3 -m sqldb shop.db --table Customer --key CustNo
    python3 -m sqldb "Driver={PostgreSQL Unicode};Server=...;" --table Customer --key CustNo
    python3 -m sqldb --members          # the form object's dispatch table

With --table, the form object `db` is opened on the table, every key is
loaded, a text box is bound to each column (controls["Name"] is the box of
column Name) and the first row is shown. Type Python statements:
db.Move(-1), db.Find("Name", "x"), controls["Name"].Text = "...", db.Update().
After each statement the console prints the error record (GetErrNo,
GetErrMsg, GetErrField) and the position in the key list; when the statement
fetched another row, it shows that row in the boxes and prints them, so that
what the boxes hold is always the current row, unless they hold changes of
yours that were not saved (a refused Update keeps them: db.Show() drops
them). form() prints the boxes. A failure of a call prints its number,
source and description.
"""

from __future__ import annotations

import argparse
import code
import sys
from typing import Any

import sqldb


def record(db: sqldb.clsSQLDB) -> str:
    """The error record and the position in the key list, on one line. Reads
    nothing that clears the record (GetRSCount would)."""
    line = f"  -- GetErrNo {db.GetErrNo}  GetErrMsg {db.GetErrMsg!r}"
    if db.GetErrField:
        line += f"  GetErrField {db.GetErrField!r}"
    try:
        line += f"  position {db.GetRSPosition()}"
    except sqldb.Failure:
        pass
    return line


class ShownForm:
    """A form and its boxes, and the row the boxes were last shown from."""

    def __init__(self, db: sqldb.clsSQLDB, controls: dict[str, sqldb.Control]) -> None:
        self.db = db
        self.controls = controls
        self.shown: sqldb.Recordset | None = None
        self.shown_row: list[Any] | None = None

    def print_boxes(self) -> None:
        width = max((len(name) for name in self.controls), default=0)
        for name, box in self.controls.items():
            print(f"  {name:<{width}} : {box.Text}")

    def show(self) -> None:
        """Shows the current row and remembers it. Holding the record set
        keeps it as it was: the next fetch goes into another one."""
        if not self.db.Show():
            print("  -- Show: " + record(self.db).strip(" -"))
        self.shown = self.db.GetRSObj
        self.shown_row = self._row(self.shown)

    @staticmethod
    def _row(rs: sqldb.Recordset | None) -> list[Any] | None:
        if rs is None or rs.State == 0 or rs.BOF or rs.EOF:
            return None
        return [f.Value for f in rs.Fields]

    def unsaved(self) -> list[str]:
        return list(self.db.ChangedFields()) if self.shown is not None else []

    def after(self, unsaved_before: list[str]) -> None:
        """After a statement: its record, then the current row in the boxes
        when the statement fetched another one (a move, a search, a re-read,
        a save that stored the row). Boxes that held unsaved changes keep
        them while the row is the same one (a refused save)."""
        print(record(self.db))
        current = self.db.GetRSObj
        if current is None or current == self.shown:
            if self.unsaved():
                print("  -- the boxes hold changes not saved: " + ", ".join(self.unsaved()))
            return
        if unsaved_before and self._row(current) == self.shown_row:
            print("  -- the boxes hold changes not saved: " + ", ".join(unsaved_before)
                  + " (db.Show() shows the row instead)")
            return
        self.show()
        print(f"  -- the boxes show row {self.db.GetRSPosition()}:")
        self.print_boxes()


class FormConsole(code.InteractiveConsole):
    def __init__(self, namespace: dict[str, Any], form: ShownForm | None) -> None:
        super().__init__(namespace)
        self.form = form

    def runcode(self, code_object: Any) -> None:
        unsaved = self.form.unsaved() if self.form is not None else []
        try:
            exec(code_object, self.locals)
        except sqldb.Failure as failure:
            print(f"Failure {failure.number} ({failure.source}): {failure.description}")
        except sqldb.Refused as refused:
            print(f"Refused: {refused}")
        except SystemExit:
            raise
        except BaseException:
            self.showtraceback()
        if self.form is not None:
            try:
                self.form.after(unsaved)
            except sqldb.Failure as failure:
                print(f"  -- Failure {failure.number} ({failure.source}): {failure.description}")


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m sqldb",
                                     description=(__doc__ or "").split("\n")[0])
    parser.add_argument("connection", nargs="?",
                        help="a database file (SQLite) or a connection string (with '=')")
    parser.add_argument("--table", help="the table the form edits")
    parser.add_argument("--key", nargs="+", default=[], help="its key fields")
    parser.add_argument("--where", default="", help="a standing filter")
    parser.add_argument("--order", default="", help="a sort order")
    parser.add_argument("--members", action="store_true", help="list the form object's members")
    args = parser.parse_args(argv)

    if args.members:
        print(sqldb.describe(sqldb.clsSQLDB()), end="")
        return 0
    if not args.connection:
        parser.error("a database file or connection string is needed")

    try:
        cn = sqldb.connect(args.connection)
    except sqldb.Failure as failure:
        print(f"cannot open {args.connection}: {failure.description}", file=sys.stderr)
        return 1
    form = None
    controls: dict[str, sqldb.Control] = {}
    namespace: dict[str, Any] = {"sqldb": sqldb, "cn": cn, "controls": controls}
    banner = "sqldb console: db, cn, controls, form(); a failure prints number, source, description."
    if args.table:
        db = sqldb.clsSQLDB(TableName=args.table, IDName=list(args.key), WhereClause=args.where,
                            OrderClause=args.order)
        if not db.OpenRSObj(cn):
            print(f"OpenRSObj failed: {db.GetErrNo} {db.GetErrMsg}")
            return 1
        db.GetAllID()
        for field in db.GetRSObj.Fields:
            box = sqldb.MakeTextBox("txt" + field.Name)
            db.RelativeObj(field.Name, box, 1)
            controls[field.Name] = box
        form = ShownForm(db, controls)
        form.show()
        namespace["db"] = db
        namespace["form"] = form.print_boxes
        print(banner + f"\nForm on {db.TableName}: {db.GetRSCount()} rows.")
        form.print_boxes()
        banner = ""
    console = FormConsole(namespace, form)
    console.interact(banner=banner, exitmsg="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
