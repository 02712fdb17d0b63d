"""The bases that carry the members of each dispatch table.

At run time every member is found by name in the object's table, so these
are the native types themselves. For type checkers and editors, the stub
beside this file (_members.pyi, written from the tables when the module is
built) declares each table's members on them: properties as properties,
methods with their parameters, defaults and results.
"""

from ._native import Object
from ._native import clsSQLDB as FormMembers

ConnectionMembers = Object
RecordsetMembers = Object
FieldsMembers = Object
FieldMembers = Object
PropertiesMembers = Object
PropertyMembers = Object
ErrorsMembers = Object
ErrorMembers = Object

# The interface whose table each base carries.
INTERFACES = {
    "_clsSQLDB": "FormMembers",
    "Connection": "ConnectionMembers",
    "Recordset": "RecordsetMembers",
    "Fields": "FieldsMembers",
    "Field": "FieldMembers",
    "Properties": "PropertiesMembers",
    "Property": "PropertyMembers",
    "Errors": "ErrorsMembers",
    "Error": "ErrorMembers",
}
