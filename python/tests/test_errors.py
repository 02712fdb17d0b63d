"""Errors that point at the mistake: what a new user gets wrong first, and
what each mistake reports."""

import decimal
import os
import tempfile
import unittest

import sqldb
from helpers import SqliteDatabase, customer_form, customers


class ConnectionStrings(unittest.TestCase):
    def test_a_path_given_to_open_says_what_to_write(self):
        folder = tempfile.mkdtemp(prefix="sqldb-py-")
        self.addCleanup(os.rmdir, folder)
        path = os.path.join(folder, "shop.db")
        with self.assertRaises(sqldb.Failure) as caught:
            sqldb.Connection.Open(path)
        self.assertEqual(caught.exception.number, 3001)
        self.assertIn(f'write "Data Source={path}"', caught.exception.description)
        self.assertIn("sqldb.connect", caught.exception.description)
        self.assertFalse(os.path.exists(path), "a file was created for a mistyped string")

    def test_a_string_without_keys_is_not_repeated(self):
        # It may be a connection string missing its '=', password and all.
        with self.assertRaises(sqldb.Failure) as caught:
            sqldb.Connection.Open("DSN shop;UID sa;PWD s3cret")
        self.assertNotIn("s3cret", str(caught.exception))
        with self.assertRaises(TypeError):
            sqldb.Connection.Open(b"Data Source=x.db")


class Assignments(unittest.TestCase):
    def test_a_key_of_one_field_as_a_str(self):
        _, cn = customers(self, SqliteDatabase)
        db = sqldb.clsSQLDB(TableName="Customer", OrderClause="CustNo")
        db.IDName = "CustNo"
        self.assertTrue(db.OpenRSObj(cn), db.GetErrMsg)
        self.assertTrue(db.GetAllID())
        self.assertEqual((db.GetIDName(), db.GetRSCount()), ("CustNo", 5))
        for value in (5, None, ["CustNo", 7], {"CustNo": 1}):
            with self.subTest(value=value):
                with self.assertRaises(sqldb.Failure) as caught:
                    db.IDName = value
                self.assertEqual(caught.exception.number, 13)
                self.assertIn("IDName", caught.exception.description)
        self.assertEqual(db.GetIDName(), "CustNo")  # the key fields it had

    def test_values_a_control_refuses_name_the_value_not_the_member(self):
        box, picture, custom = (sqldb.MakeTextBox("txt"), sqldb.MakePictureBox("pic"),
                                sqldb.MakeCustomControl("ctl"))
        other = sqldb.MakeTextBox("other")
        other.Text = "從另一個框"
        cases = [
            ("None for a text", lambda: setattr(box, "Text", None), 94),
            ("a number for a picture", lambda: setattr(picture, "Picture", 5), 13),
            ("a member the control lacks", lambda: setattr(box, "Caption", "x"), 438),
        ]
        for what, assign, number in cases:
            with self.subTest(what):
                with self.assertRaises(sqldb.Failure) as caught:
                    assign()
                self.assertEqual(caught.exception.number, number, caught.exception)
                self.assertEqual(isinstance(caught.exception, sqldb.MemberNotFound), number == 438)
        # What each member takes: None as no picture and as a Null value, an
        # object as a reference or, for a text, as its value.
        picture.Picture = box
        self.assertEqual(picture.Picture, box)
        picture.Picture = None
        self.assertIsNone(picture.Picture)
        custom.uservalue = None
        self.assertIsNone(custom.uservalue)
        box.Text = other
        self.assertEqual(box.Text, "從另一個框")

    def test_decimals_without_a_currency_form(self):
        box = sqldb.MakeCustomControl("ctl")
        cases = [("NaN", 13), ("sNaN", 13), ("Infinity", 6), ("-Infinity", 6),
                 ("1E+999999999", 6), ("922337203685477.5808", 6)]
        for text, number in cases:
            with self.subTest(text):
                with self.assertRaises(sqldb.Failure) as caught:
                    box.uservalue = decimal.Decimal(text)
                self.assertEqual(caught.exception.number, number)
        box.uservalue = decimal.Decimal("922337203685477.5807")
        self.assertEqual(box.uservalue, decimal.Decimal("922337203685477.5807"))


class Saves(unittest.TestCase):
    def test_a_value_that_does_not_convert_names_its_field(self):
        _, cn = customers(self, SqliteDatabase)
        db = customer_form(cn)
        qty = sqldb.MakeTextBox("txtQty")
        db.RelativeObj("Qty", qty, 0)
        db.Show()
        qty.Text = "many"
        self.assertIs(db.Update(), False)
        self.assertEqual((db.GetErrNo, db.GetErrField), (13, "Qty"))
        raising = customer_form(cn, raise_refused=True)
        qty2 = sqldb.MakeTextBox("txtQty")
        raising.RelativeObj("Qty", qty2, 0)
        raising.Show()
        qty2.Text = "many"
        with self.assertRaises(sqldb.Refused) as refused:
            raising.Update()
        self.assertEqual((refused.exception.number, refused.exception.field), (13, "Qty"))
        self.assertIn("field Qty", str(refused.exception))


if __name__ == "__main__":
    unittest.main()
