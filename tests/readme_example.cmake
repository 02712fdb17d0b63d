# Checks that the README shows an example program exactly as it is:
#   cmake -DREADME=README.md -DEXAMPLE=examples/customer_form.cpp -P readme_example.cmake
# The README holds the program in a ```cpp block between the lines
#   <!-- begin examples/<name> -->   and   <!-- end examples/<name> -->
get_filename_component(name "${EXAMPLE}" NAME)
file(READ "${README}" readme)
file(READ "${EXAMPLE}" program)
set(begin "<!-- begin examples/${name} -->\n```cpp\n")
set(end "```\n<!-- end examples/${name} -->")
string(FIND "${readme}" "${begin}" first)
string(FIND "${readme}" "${end}" last)
if(first EQUAL -1 OR last EQUAL -1 OR last LESS first)
  message(FATAL_ERROR "README.md has no block between \"<!-- begin examples/${name} -->\" and "
                      "\"<!-- end examples/${name} -->\"")
endif()
string(LENGTH "${begin}" skip)
math(EXPR start "${first} + ${skip}")
math(EXPR length "${last} - ${start}")
string(SUBSTRING "${readme}" ${start} ${length} shown)
if(NOT shown STREQUAL program)
  # Name the first line that differs.
  string(REPLACE ";" "<semicolon>" shown_lines "${shown}")
  string(REPLACE ";" "<semicolon>" program_lines "${program}")
  string(REPLACE "\n" ";" shown_lines "${shown_lines}")
  string(REPLACE "\n" ";" program_lines "${program_lines}")
  set(line 1)
  foreach(a b IN ZIP_LISTS shown_lines program_lines)
    if(NOT "${a}" STREQUAL "${b}")
      break()
    endif()
    math(EXPR line "${line} + 1")
  endforeach()
  string(REPLACE "<semicolon>" ";" a "${a}")
  string(REPLACE "<semicolon>" ";" b "${b}")
  message(FATAL_ERROR "README.md shows examples/${name} differently, from its line ${line}:\n"
                      "  README:  ${a}\n  example: ${b}")
endif()
message(STATUS "README.md shows examples/${name} as it is")
