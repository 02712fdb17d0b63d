"""The Pythonic layer against the late-bound calls it wraps: sqldb.connect,
`with`, the rows of a record set and of a form, len(), the raising mode
(sqldb.Refused), keyword properties and sqldb.__version__; on SQLite and,
with SQLDB_TEST_PG_ODBC, on PostgreSQL."""

import os
import pathlib
import re
import tempfile
import unittest

import sqldb
from helpers import SqliteDatabase, backends, customer_form, customers


class Connect(unittest.TestCase):
    def test_a_path_is_a_sqlite_file(self):
        folder = tempfile.mkdtemp(prefix="sqldb-py-")
        self.addCleanup(lambda: [os.remove(os.path.join(folder, f)) for f in os.listdir(folder)]
                        and os.rmdir(folder))
        cases = [
            ("plain path", os.path.join(folder, "shop.db")),
            ("path object", pathlib.Path(folder) / "path.db"),
            ("';' in the name", os.path.join(folder, "a;b.db")),
            ("a path object with '=' in the name", pathlib.Path(folder) / "a=b.db"),
            ("braces and a space at the end", os.path.join(folder, "{x}.db ")),
        ]
        for what, path in cases:
            with self.subTest(what):
                with sqldb.connect(path) as cn:
                    cn.Execute("Create Table T(K int primary key)")
                    self.assertEqual(cn.DbmsName.lower(), "sqlite")
                self.assertTrue(os.path.isfile(path), f"{path} was not created")

    def test_a_string_with_an_equals_sign_is_a_connection_string(self):
        database = SqliteDatabase()
        self.addCleanup(database.close)
        sqldb.connect(database.connection_string).Close()  # creates the file
        with sqldb.connect(database.connection_string + ";Read Only=True") as cn:
            with self.assertRaises(sqldb.Failure):
                cn.Execute("Create Table T(K int)")

    def test_what_is_no_path(self):
        for value, error in [(42, TypeError), (None, TypeError), ("", ValueError)]:
            with self.subTest(value=value):
                with self.assertRaises(error):
                    sqldb.connect(value)


class With(unittest.TestCase):
    def test_closes_what_it_opened(self):
        for name, make in backends():
            with self.subTest(backend=name):
                database, cn = customers(self, make)
                with sqldb.connect(database.connection_string) as second:
                    with second.Execute("Select CustNo From Customer") as rs:
                        self.assertEqual(rs.State, 1)
                    self.assertEqual(rs.State, 0)
                    with customer_form(second) as db:
                        self.assertEqual(db.GetRSCount(), 5)
                    # The form closed its record sets; the connection is the host's.
                    self.assertIsNone(db.GetRSObj)
                    self.assertEqual(second.State, 1)
                self.assertEqual(second.State, 0)

    def test_an_exception_still_closes(self):
        database = SqliteDatabase()
        self.addCleanup(database.close)
        with self.assertRaises(ZeroDivisionError):
            with sqldb.connect(database.connection_string) as cn:
                1 / 0
        self.assertEqual(cn.State, 0)


class RecordsetRows(unittest.TestCase):
    def test_rows_are_the_rows_the_late_bound_loop_reads(self):
        for name, make in backends():
            with self.subTest(backend=name):
                _, cn = customers(self, make)
                rs = cn.Execute("Select CustNo, Name, Qty From Customer Order By CustNo")
                expected = []
                rs.MoveFirst()
                while not rs.EOF:
                    expected.append({rs.Fields(i).Name: rs.Fields(i).Value
                                     for i in range(rs.Fields.Count)})
                    rs.MoveNext()
                rs.MoveFirst()
                rows = list(rs)
                self.assertEqual([dict(row) for row in rows], expected)
                self.assertEqual(len(rs), rs.RecordCount)
                self.assertEqual(len(rows), 5)
                # Field names match without regard to case, whatever case the
                # database gives them (PostgreSQL folds them to lower case).
                self.assertEqual((rows[2]["CUSTNO"], rows[2]["name"], rows[2]["Qty"]),
                                 ("C03", "客戶3", 3))
                with self.assertRaises(KeyError):
                    rows[0]["Nope"]

    def test_iterating_keeps_the_position_and_honours_the_filter(self):
        _, cn = customers(self, SqliteDatabase)
        rs = cn.Execute("Select CustNo From Customer Order By CustNo")
        rs.AbsolutePosition = 3
        self.assertEqual([row["CustNo"] for row in rs], ["C01", "C02", "C03", "C04", "C05"])
        self.assertEqual(rs.AbsolutePosition, 3)
        for row in rs:
            break  # leaving early puts it back too
        self.assertEqual(rs.AbsolutePosition, 3)
        rs.Filter = "CustNo > 'C03'"
        self.assertEqual([row["CustNo"] for row in rs], ["C04", "C05"])
        self.assertEqual(len(rs), 2)
        empty = cn.Execute("Select CustNo From Customer Where 1 = 0")
        self.assertEqual((list(empty), len(empty)), ([], 0))

    def test_the_current_row_of_a_form_stays_where_it_is(self):
        _, cn = customers(self, SqliteDatabase)
        db = customer_form(cn)
        db.MoveTo(2)
        self.assertEqual([row["CustNo"] for row in db.GetRSObj], ["C03"])
        self.assertEqual(db.Value("CustNo"), "C03")
        self.assertTrue(db.Show())


class FormRows(unittest.TestCase):
    def test_rows_are_the_moves_of_the_late_bound_walk(self):
        for name, make in backends():
            with self.subTest(backend=name):
                _, cn = customers(self, make)
                db = customer_form(cn)
                box = sqldb.MakeTextBox("txtName")
                db.RelativeObj("Name", box, 1)

                expected = []
                moved = db.Move(0)
                while moved:
                    db.Show()
                    expected.append((db.GetRSPosition(), db.Value("CustNo"), box.Text))
                    moved = db.Move(-1)
                self.assertEqual((db.GetErrNo, db.GetErrMsg), (0, "這是最後一筆記錄,無法再退後了!"))

                walked = [(form.GetRSPosition(), form.Value("CustNo"), box.Text)
                          for form in db.rows()]
                self.assertEqual(walked, expected)
                self.assertEqual(len(walked), 5)
                self.assertEqual(len(db), 5)

                # Without show the boxes keep what they showed; a break leaves
                # the form on its row.
                for _ in db.rows(show=False):
                    if db.Value("CustNo") == "C03":
                        break
                self.assertEqual((db.GetRSPosition(), box.Text), (3, "客戶5"))

    def test_what_the_key_list_holds(self):
        _, cn = customers(self, SqliteDatabase)
        first_only = sqldb.clsSQLDB(TableName="Customer", IDName="CustNo", OrderClause="CustNo")
        self.assertTrue(first_only.OpenRSObj(cn))  # only the first key, until GetAllID
        self.assertEqual([db.Value("CustNo") for db in first_only.rows()], ["C01"])
        cn.Execute("Delete From Customer")
        empty = customer_form(cn)
        self.assertEqual(list(empty.rows()), [])
        self.assertEqual(len(empty), 0)

    def test_a_move_that_fails_is_raised_not_an_end(self):
        database, cn = customers(self, SqliteDatabase)
        db = sqldb.clsSQLDB(TableName="Customer", IDName="CustNo", OrderClause="CustNo")
        waiting = sqldb.connect(database.connection_string + ";Busy Timeout=50")
        self.assertTrue(db.OpenRSObj(waiting) and db.GetAllID())
        rows = db.rows()
        next(rows)
        cn.Execute("Begin Exclusive")  # another user holds the file: the next fetch fails
        self.addCleanup(cn.Execute, "Rollback")
        with self.assertRaises(sqldb.Refused) as refused:
            next(rows)
        self.assertEqual(refused.exception.number, db.GetErrNo)
        self.assertNotEqual(refused.exception.number, 0)
        self.assertEqual(db.GetRSPosition(), 1)  # the form stays on its row


class RaisingMode(unittest.TestCase):
    """The same calls on a form in each mode: a False with an error record
    is raised as Refused, carrying what the record holds."""

    def cases(self, db, boxes):
        """(what, call, expected number, message pattern, field); each call
        leaves the form as the next one expects."""
        key, qty = boxes

        def move_past_last():
            db.Move(-2)
            return db.Move(-1)

        def add_taken_key():
            key.Text = "C01"
            return db.Add()

        def update_a_number_that_is_no_number():
            db.Show()
            qty.Text = "many"
            return db.Update()

        return [
            ("past the last row", move_past_last, 0, "^這是最後一筆記錄", ""),
            ("a key that is taken", add_taken_key, -999, "^資料編號已重複", ""),
            ("a value that does not convert", update_a_number_that_is_no_number, 13, "^$", "Qty"),
        ]

    def form(self, cn, **mode):
        db = customer_form(cn, **mode)
        key, qty = sqldb.MakeTextBox("txtCustNo"), sqldb.MakeTextBox("txtQty")
        db.RelativeObj("CustNo", key, 1)
        db.RelativeObj("Qty", qty, 0)  # numeric text: a text that is no number is refused
        db.Show()
        return db, (key, qty)

    def test_refusals_raise_what_the_record_holds(self):
        for name, make in backends():
            with self.subTest(backend=name):
                _, cn = customers(self, make)
                plain, plain_boxes = self.form(cn)
                raising, raising_boxes = self.form(cn, raise_refused=True)
                self.assertTrue(raising.raise_refused)
                for (what, call, number, message, field), (_, raising_call, *_) in zip(
                        self.cases(plain, plain_boxes), self.cases(raising, raising_boxes)):
                    with self.subTest(what):
                        self.assertIs(call(), False)
                        record = (plain.GetErrNo, plain.GetErrMsg, plain.GetErrField)
                        self.assertEqual(record[0], number)
                        self.assertRegex(record[1], message)
                        self.assertEqual(record[2], field)
                        with self.assertRaises(sqldb.Refused) as refused:
                            raising_call()
                        e = refused.exception
                        self.assertEqual((e.number, e.message, e.field), record)
                        self.assertRegex(str(e), re.escape(str(number)))
                        # The record stays readable after the raise.
                        self.assertEqual(raising.GetErrNo, number)

    def test_answers_are_not_refusals(self):
        _, cn = customers(self, SqliteDatabase)
        db, _ = self.form(cn, raise_refused=True)
        db.Move(-2)
        db.Show()
        with self.assertRaises(sqldb.Refused):
            db.Move(-1)
        # The record still holds that refusal, yet these answer False.
        self.assertIs(db.IsZeroRecords(), False)
        self.assertIs(db.HasUnsavedChanges(), False)
        self.assertIs(db.Find("CustNo", "C99"), False)  # nothing found: a clear record
        self.assertEqual([form.Value("CustNo") for form in db.rows()],
                         ["C01", "C02", "C03", "C04", "C05"])
        db.raise_refused = False
        self.assertIs(db.Move(-1), False)


class Properties(unittest.TestCase):
    def test_keywords_set_properties_and_a_str_is_a_key_of_one_field(self):
        db = sqldb.clsSQLDB(TableName=" Customer ", Tag="t", IDName="CustNo")
        self.assertEqual((db.TableName, db.Tag, db.GetIDName()), ("Customer", "t", "CustNo"))
        db.idname = "Other"
        self.assertEqual(db.GetIDName(), "Other")
        db.IDName = ("A", "B")
        self.assertEqual(db.GetIDName(1), "B")
        with self.assertRaises(sqldb.MemberNotFound):
            sqldb.clsSQLDB(NoSuchProperty=1)

    def test_version(self):
        self.assertRegex(sqldb.__version__, r"^\d+\.\d+\.\d+$")

    def test_objects_are_instances_of_their_interface(self):
        _, cn = customers(self, SqliteDatabase)
        rs = cn.Execute("Select * From Customer")
        cases = [(cn, sqldb.Connection), (rs, sqldb.Recordset), (rs.Fields, sqldb.Fields),
                 (rs.Fields(0), sqldb.Field), (rs.Fields(0).Properties, sqldb.Properties),
                 (cn.Errors, sqldb.Errors), (sqldb.MakeTextBox("t"), sqldb.Control),
                 (sqldb.Recordset(), sqldb.Recordset)]
        for value, cls in cases:
            with self.subTest(cls.__name__):
                self.assertIs(type(value), cls)
                self.assertIsInstance(value, sqldb.Object)
        with self.assertRaises(TypeError):
            sqldb.Connection()


if __name__ == "__main__":
    unittest.main()
