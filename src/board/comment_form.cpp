/*
 * Builds the comment form page from the fields, every value HTML-escaped, and writes it as the
 * program folder's comment.htm. HasPostMarker is a separate test for whether a page carries the
 * marker text.
 */
#include "board/comment_form.h"

#include "core/cp932.h"
#include "core/html_escape.h"
#include "core/text_file.h"

namespace nobaru::board {

bool HasPostMarker(std::string_view body) {
  return body.find(kPostMarker) != std::string_view::npos;
}

std::string CommentFormPage(const CommentFormFields& f) {
  // Escaped once and used twice: as the hidden room_name value and in the submit button's caption.
  const std::string room = HtmlEscape(f.room);
  std::string page;
  page += "<html>";
  page += "<FORM METHOD=\"POST\" ACTION=\"";
  page += HtmlEscape(f.board_base_url);
  page += "program/comment.php3\">";
  page += "<INPUT TYPE=\"hidden\" NAME=\"room_name\" VALUE=\"";
  page += room;
  page += "\" > ";
  page += "<INPUT TYPE=\"hidden\" NAME=\"num\" VALUE=\"";
  page += HtmlEscape(f.thread);
  page += "\" > ";
  page += "<TABLE border=\"0\" cellpadding=\"2\" cellspacing=\"0\"><TBODY>";
  page += "<TR></TABLE>";
  page +=
      "<TABLE><TD><TEXTAREA NAME=\"msg\" cols=\"90\" rows=\"7\" wrap='virtual'></TEXTAREA></TD>";
  page += "</TR></table>";
  page += "<table><TR>";
  page += "<TD><INPUT TYPE=\"text\" NAME=\"name\" VALUE=\"";
  page += HtmlEscape(f.handle);
  page += "\"></TD>";
  page += "<TD><INPUT TYPE=\"password\" NAME=\"passwd\" VALUE=\"";
  page += HtmlEscape(f.pass);
  page += "\"></TD>";
  page += "<TD><INPUT TYPE=\"text\" NAME=\"mail\" VALUE=\"";
  page += HtmlEscape(f.mail);
  page += "\"></TD>";
  page += "<TD><INPUT TYPE=\"text\" NAME=\"url\" VALUE=\"";
  page += HtmlEscape(f.homepage);
  page += "\"></TD></TR>";
  page += "<TR><TD colspan=\"2\" align=\"center\"><INPUT TYPE=\"submit\" VALUE=\"";
  page += room;
  page += "に発言する\"> <INPUT TYPE=\"reset\" VALUE=\"リセット\"></TD>";
  page += "</TR></FORM></TBODY></TABLE></html>";
  return page;
}

void WriteCommentForm(const std::string& path, const CommentFormFields& fields) {
  // Mode 0600 because the page holds the password. Characters CP932 lacks become numeric
  // references instead of failing the write.
  WriteTextLines(path, {CommentFormPage(fields)}, Unmappable::NumericReference, 0600);
}

}  // namespace nobaru::board
