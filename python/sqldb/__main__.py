"""python3 -m sqldb: a console that opens a database and drives one form.

    python3 -m sqldb shop.db --table Customer --key CustNo
    python3 -m sqldb "Driver={PostgreSQL Unicode};Server=...;" --table Customer --key CustNo
    python3 -m sqldb --members          # the form object's dispatch table

With --table, the form object `db` is opened on the table, every key is
loaded, a text box is bound to each column (controls["Name"] is the box of
column Name) and the first row is shown. Type Python statements:
db.Move(-1), db.Show(), form(), controls["Name"].Text = "...", db.Update().
After each statement the console prints the error record (GetErrNo and
GetErrMsg) and the position in the key list; a failure of a call prints its
number, source and description.
"""

import argparse
import code
import sys

import sqldb


def _connection_string(text):
    if "=" in text:
        return text
    return "Data Source=" + text


class FormConsole(code.InteractiveConsole):
    def __init__(self, namespace, db):
        super().__init__(namespace)
        self.db = db

    def runcode(self, compiled):
        try:
            exec(compiled, self.locals)
        except sqldb.Failure as failure:
            print(f"Failure {failure.number} ({failure.source}): {failure.description}")
        except SystemExit:
            raise
        except BaseException:
            self.showtraceback()
        if self.db is not None:
            print(record(self.db))


def record(db):
    """The error record and the position in the key list, on one line. Reads
    nothing that clears the record (GetRSCount would)."""
    line = f"  -- GetErrNo {db.GetErrNo}  GetErrMsg {db.GetErrMsg!r}"
    try:
        line += f"  position {db.GetRSPosition()}"
    except sqldb.Failure:
        pass
    return line


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m sqldb", description=__doc__.split("\n")[0])
    parser.add_argument("connection", nargs="?", help='a database file or a connection string')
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

    cn = sqldb.Connection.Open(_connection_string(args.connection))
    db = None
    controls = {}
    namespace = {"sqldb": sqldb, "cn": cn, "controls": controls}
    if args.table:
        db = sqldb.clsSQLDB()
        db.TableName = args.table
        db.IDName = list(args.key)
        db.WhereClause = args.where
        db.OrderClause = args.order
        if not db.OpenRSObj(cn):
            print(f"OpenRSObj failed: {db.GetErrNo} {db.GetErrMsg}")
            return 1
        db.GetAllID()
        for field in db.GetRSObj.Fields:
            box = sqldb.MakeTextBox("txt" + field.Name)
            db.RelativeObj(field.Name, box, 1)
            controls[field.Name] = box
        db.Show()
        namespace["db"] = db

    def form():
        """Prints each bound control with what it shows."""
        width = max((len(name) for name in controls), default=0)
        for name, box in controls.items():
            print(f"  {name:<{width}} : {box.Text}")

    namespace["form"] = form
    console = FormConsole(namespace, db)
    banner = "sqldb console: db, cn, controls, form(); a failure prints number, source, description."
    if db is not None:
        banner += f"\nForm on {db.TableName}: {db.GetRSCount()} rows."
        print(banner)
        form()
        banner = ""
    console.interact(banner=banner, exitmsg="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
