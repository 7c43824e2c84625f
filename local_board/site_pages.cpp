/*
 * Builds the HTML of the companion sites' pages from a request path: help pages, a search form,
 * radio and show pages, a live-camera directory and a few blank or waiting frames. SitePage picks
 * a page by exact path and wraps its body with Page, which puts Head's block before it and kTail
 * after it. Bodies that link elsewhere take their addresses from SiteContext. The search form also
 * reads the context's date, and the camera pages read its camera state.
 */
#include "local_board/site_pages.h"

#include <cstdio>
#include <map>

#include "core/room_table.h"

namespace nobaru::local_board {
namespace {

// The meta tag always declares Shift_JIS. Title and bgcolor are inserted as given, without
// escaping.
std::string Head(std::string_view title, std::string_view bgcolor = "#ffffff") {
  return "<html>\n<head>\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\n"
         "<title>" +
         std::string(title) + "</title>\n</head>\n<body bgcolor=\"" + std::string(bgcolor) +
         "\">\n";
}

constexpr std::string_view kTail = "</body>\n</html>\n";

// Every page here is Head, then the body verbatim, then kTail. An empty title and body still give
// a complete document, which is what the blank frames use.
std::string Page(std::string_view title, std::string_view body,
                 std::string_view bgcolor = "#ffffff") {
  return Head(title, bgcolor) + std::string(body) + std::string(kTail);
}

// Static body of the main help page, served at "/help/index.htm" and "/help/".
constexpr std::string_view kHelpIndex = R"(<h2>のばる　使い方</h2>
<p>のばるは、掲示板「Vorez Odedo」を読み書きするための専用ブラウザです。
上の大きな枠（メイン画面）に掲示板、下の枠（サブ画面）に書き込み欄や案内が出ます。</p>

<h3>はじめに</h3>
<ol>
<li>右側の「設定」ボタンで、お名前・削除キー・メールアドレス・ホームページを登録します。ここで登録した内容が書き込み欄に最初から入ります。</li>
<li>上の段の部屋ボタン（pelo熱・オルキ熱・ザベ熱・クネ熱・タベノ物語・リマソ熱）で部屋を選びます。起動したときはクネ熱が選ばれています。</li>
<li>「リスト」ボタンを押すと、選んだ部屋のスレッド一覧がメイン画面に出ます。</li>
<li>読みたいスレッドをクリックすると、メイン画面にスレッドが、サブ画面に書き込み欄が出ます。本文を書いて「○○に発言する」を押せば書き込めます。</li>
</ol>

<h3>上の段のボタン</h3>
<dl>
<dt><b>戻る・進む</b></dt><dd>メイン画面とサブ画面を一緒に、一つ前（一つ先）のページに移動します。</dd>
<dt><b>更新</b></dt><dd>両方の画面を読み込み直します。書き込みの結果を表示しているページは、二重投稿にならないようそのままにします。</dd>
<dt><b>部屋ボタン</b></dt><dd>読み書きする部屋を選びます。選んだ部屋のボタンの下が水色に光り、右上にその部屋の絵が出ます。新着を知らせる赤いランプも消えます。</dd>
<dt><b>リスト</b></dt><dd>選んだ部屋のスレッド一覧を取ってきて、読みやすく直してメイン画面に表示します。右の「前回アクセス以降更新分を読み書き対象にする」にチェックが入っていると、前回のアクセス以降に書き込みのあった発言だけを一覧にします。チェックを外すと部屋の全スレッドの一覧になります。</dd>
<dt><b>使い方</b></dt><dd>このページをサブ画面に表示します。</dd>
<dt><b>終了</b></dt><dd>設定を保存して、のばるを終了します。終了した日時が次回の「前回のアクセス」になります。</dd>
</dl>

<h3>右側のボタン</h3>
<dl>
<dt><b>Vorez Odedo</b></dt><dd>掲示板のトップページをメイン画面に開きます。</dd>
<dt><b>設定</b></dt><dd>お名前などの書き込み設定と、部屋ごとの更新チェックの設定画面を開きます。保存すると、次に作られる書き込み欄から新しい設定が使われます。</dd>
<dt><b>前回のアクセスは・・・（修正可）</b></dt><dd>前回のばるを終了した日時です。書き換えると、その日以降の書き込みが一覧に出ます。「2001/01/01」のように日付だけでもかまいません。</dd>
<dt><b>新規投稿</b></dt><dd>選んでいる部屋に新しいスレッドを作る画面を開きます。</dd>
<dt><b>更新告知</b></dt><dd>新着チェックの入り・切りです。入っているとボタンの下が水色になり、一分ごとに一部屋ずつ今日の書き込みを調べて、新しい書き込みのあった部屋のボタンに赤いランプをつけます。切ると青になります。</dd>
<dt><b>検索</b></dt><dd>検索ページを開きます。部屋・期間・キーワードを指定して書き込みを探せます。</dd>
<dt><b>読込中止</b></dt><dd>読み込み中のページを止めます。</dd>
<dt><b>のばるチャット</b></dt><dd>ほかの、のばる利用者と一対一でおしゃべりする窓を開きます。上に表示されているのが、あなたのパソコンのIPアドレスです。</dd>
<dt><b>使い方（チャットの横）</b></dt><dd>のばるチャットの使い方を表示します。</dd>
<dt><b>ぴよけら・ぬぺろ</b></dt><dd>番組「ぴよけら」のサイトと、ウェブラジオ「ぬぺろ」をメイン画面に開きます。</dd>
<dt><b>ぴよけらライブカム</b></dt><dd>ライブカメラが放送中だと水色になり「動作中」と出ます。一分ごとに確かめています。</dd>
</dl>

<h3>二つの画面のあいだのボタン</h3>
<dl>
<dt><b>URLをクリップボードにコピー</b></dt><dd>メイン画面に出ているページのアドレスをコピーします。発言へのリンクのページでは、スレッドのアドレスに直してコピーします。</dd>
<dt><b>引用符号［&gt;&gt;］をクリップボードに付加</b></dt><dd>コピーした文章の各行の頭に「&gt;&gt;」を付けます。そのまま書き込み欄に貼り付ければ引用になります。</dd>
<dt><b>スレッド番号の欄・Clear・表示</b></dt><dd>開いているスレッドの番号が出ます。番号を書いて「表示」を押すと、クネ熱のそのスレッドを開きます。「Clear」で欄を空にします。</dd>
<dt><b>○○のｺﾒﾝﾄがあります・○○まで既読です</b></dt><dd>開いたスレッドのコメント数と、前回読んだときのコメント数です。部屋ごとに最近読んだ百スレッドまで覚えています。</dd>
</dl>
)";

// Short welcome body for the lower frame, served at "/help/index2.htm" on a light blue background.
constexpr std::string_view kHelpIndex2 = R"(<p><b>ようこそ、のばるへ。</b></p>
<p>部屋ボタンで部屋を選び、「リスト」を押すとスレッドの一覧が上に出ます。
スレッドを開くと、ここに書き込み欄が出ます。</p>
<p>はじめての方は右の「設定」でお名前と削除キーを登録してください。
詳しい使い方は上の画面か、右上の「使い方」ボタンでどうぞ。</p>
)";

// Body of the chat help page, served at "/home/chat.htm".
constexpr std::string_view kChatHelp = R"(<h2>のばるチャットの使い方</h2>
<p>のばるチャットは、のばるを使っている二人が直接おしゃべりできる機能です。サーバーは使わず、お互いのパソコンどうしでメッセージをやりとりします。</p>
<ol>
<li>相手とIPアドレスを教え合います。自分のアドレスはのばるの右側、「のばるチャット」ボタンの上に出ています。</li>
<li>「のばるチャット」ボタンで窓を開き、「相手のIPアドレスを入力」の欄に相手のアドレスを入れます。</li>
<li>先に声を掛ける人だけが、欄の横の丸にチェックを入れます。<b>両方がチェックすると、お互いのメッセージが見えません。</b></li>
<li>二人とも「接続」を押します。相手の窓に接続のお知らせが出ます。</li>
<li>下の欄にメッセージを書いてリターンキーを押すと送信されます。</li>
<li>終わるときは「チャット終了」を押します。相手に終了のお知らせが届きます。</li>
</ol>
<p>「△メッセージのクリア」で受け取ったメッセージの一覧を、「▽メッセージのクリア」で書きかけのメッセージを消せます。</p>
<p>通信にはUDPのポート1001番と1002番を使います。つながらないときは、ファイアウォールの設定を確かめてください。</p>
)";

std::string SearchForm(const SiteContext& context) {
  // Each buffer holds up to seven characters plus the terminator. %04d and %02d pad with zeros, so
  // year 2001, month 1, day 5 prefill the fields as "2001", "01" and "05".
  char today[3][8];
  std::snprintf(today[0], sizeof today[0], "%04d", context.today.year);
  std::snprintf(today[1], sizeof today[1], "%02d", context.today.month);
  std::snprintf(today[2], sizeof today[2], "%02d", context.today.day);
  std::string rooms;
  // One checkbox for each entry of RoomTable, in table order, named "room_name_" plus the room
  // key. Only the room keyed "kunedo" starts checked.
  for (const Room& room : RoomTable) {
    rooms += "<label><input type=\"checkbox\" name=\"room_name_" + std::string(room.RoomKey) +
             "\" value=\"ON\"" + (room.RoomKey == "kunedo" ? " checked" : "") + ">" +
             std::string(room.RoomCaption) + "</label>\n";
  }
  // Makes the year, month and day text inputs under the three field names given, each prefilled
  // with today's date. Both ends of the range therefore start on today.
  const auto date_fields = [&](const char* y, const char* m, const char* d) {
    return "<input type=\"text\" name=\"" + std::string(y) + "\" size=\"4\" value=\"" + today[0] +
           "\">年 <input type=\"text\" name=\"" + m + "\" size=\"2\" value=\"" + today[1] +
           "\">月 <input type=\"text\" name=\"" + d + "\" size=\"2\" value=\"" + today[2] + "\">日";
  };
  // The form submits by GET to the search program under board_base. The date-range radio starts
  // selected, and the recent-days choice offers 1, 3, 7 or 30 days, with 3 preselected.
  return "<h2>書き込みの検索</h2>\n<form method=\"GET\" action=\"" + context.board_base +
         "program/search_exec.php3\">\n<p><b>部屋</b><br>\n" + rooms +
         "</p>\n<input type=\"hidden\" name=\"all_text\" value=\"\">\n"
         "<p><b>キーワード</b> <input type=\"text\" name=\"kwd\" size=\"30\"> "
         "<select name=\"method\"><option value=\"AND\" selected>すべてを含む</option>"
         "<option value=\"OR\">どれかを含む</option></select><br>\n"
         "<small>"
         "空白で区切ると複数のキーワードで探せます。空のままなら期間内のすべての書き込みが出ます。<"
         "/small></p>\n"
         "<p><b>期間</b><br>\n"
         "<label><input type=\"radio\" name=\"date2\" value=\"0\">最近 "
         "<select name=\"days\"><option value=\"1\">1</option><option value=\"3\" "
         "selected>3</option>"
         "<option value=\"7\">7</option><option value=\"30\">30</option></select>日間</label><br>\n"
         "<label><input type=\"radio\" name=\"date2\" value=\"1\" checked>日付で指定</label> " +
         date_fields("by", "bm", "bd") + " から " + date_fields("ay", "am", "ad") +
         " まで</p>\n<p><input type=\"submit\" value=\"検索する\"></p>\n</form>\n"
         "<p><small>"
         "結果は新しい書き込みから順に並びます。スレッド名をクリックするとそのスレッドが開きます。<"
         "/small></p>\n";
}

std::string CameraDirectory(std::string_view cate, const SiteContext& context) {
  std::string body = "<h2>ライブカメラ一覧</h2>\n";
  // Only category "8_2" has entries. Any other value, an empty one included, gets a notice and a
  // link to that category.
  if (cate != "8_2") {
    return body +
           "<p>このカテゴリに登録されているカメラはありません。</p>\n"
           "<p><a href=\"index.cgi?action=listview&amp;cate=8_2\">番組カメラの一覧へ</a></p>\n";
  }
  body += "<p>カテゴリ：番組・スタジオ</p>\n<ul>\n";
  // The client reads the camera's state from the six characters that stand eleven
  // characters before the name: the link target of a live entry.
  if (context.camera_on) {
    body += "<li><a href=\"" + context.sites_base + "show/livecam.htm\" target=\"_blank\"><b>" +
            std::string(kLiveCamName) + "</b></a>　放送中</li>\n";
  } else {
    body += "<li class=\"off\"><b>" + std::string(kLiveCamName) + "</b>　（放送休止中）</li>\n";
  }
  // The other two entries are fixed and do not follow camera_on.
  body += "<li><a href=\"" + context.sites_base +
          "radio/\" target=\"_blank\"><b>ぬぺろスタジオカメラ</b></a>　放送中</li>\n"
          "<li class=\"off\"><b>駅前交差点カメラ</b>　（点検中）</li>\n</ul>\n";
  return body;
}

}  // namespace

bool SitePage(std::string_view path, std::string_view cate, const SiteContext& context,
              std::string& page) {
  const std::string board = context.board_base, sites = context.sites_base;
  // Each path in this map gets a blank page with an empty title.
  static const std::map<std::string_view, std::string_view> kFixed = {
      {"/home/white.htm", ""},
      {"/searchhelp/white.htm", ""},
  };
  // Paths are matched exactly, with no normalising, so "/home" without its trailing slash is not a
  // page.
  if (kFixed.contains(path)) {
    page = Page("", "");
  } else if (path == "/home/wb2_default.htm") {
    page = Page("のばる",
                "<p>スレッドをクリックすると、ここに書き込み欄が出ます。</p>\n"
                "<p><small>赤いランプのついた部屋には新しい書き込みがあります。</small></p>\n",
                "#eef6ff");
  } else if (path == "/home/wait_kune.htm") {
    page = Page("読み込み中",
                "<p align=\"center\"><br><br><b>スレッド一覧を読み込んでいます。</b><br>"
                "しばらくお待ち下さい・・・</p>\n",
                "#fffff0");
  } else if (path == "/home/index2.htm" || path == "/home/" || path == "/home/index.htm") {
    page = Page("のばる ホーム",
                "<p><b>のばる</b>　Vorez Odedo 専用ブラウザ</p>\n"
                "<p>上の画面でスレッドを開くと、ここに書き込み欄が出ます。"
                "新しいスレッドは「新規投稿」から作れます。</p>\n"
                "<p><a href=\"" +
                    board +
                    "\" target=\"_blank\">掲示板トップ</a>　"
                    "<a href=\"" +
                    sites + "help/index.htm\">使い方</a></p>\n",
                "#eef6ff");
  } else if (path == "/home/chat.htm") {
    page = Page("のばるチャットの使い方", kChatHelp);
  } else if (path == "/help/index.htm" || path == "/help/") {
    page = Page("のばる 使い方", kHelpIndex);
  } else if (path == "/help/index2.htm") {
    page = Page("のばる", kHelpIndex2, "#eef6ff");
  } else if (path == "/searchhelp/search.htm" || path == "/searchhelp/") {
    page = Page("書き込みの検索", SearchForm(context));
  } else if (path == "/radio/" || path == "/radio/index.htm") {
    page = Page("ウェブラジオ ぬぺろ",
                "<h1>ウェブラジオ ぬぺろ</h1>\n"
                "<p>地元の話題と音楽をお届けするインターネットラジオです。</p>\n"
                "<h3>番組表</h3>\n<table border=\"1\" cellpadding=\"4\" cellspacing=\"0\">\n"
                "<tr><td>月～金 7:00</td><td>おはよう ぬぺろ</td></tr>\n"
                "<tr><td>土 21:00</td><td>夜更かしリクエスト</td></tr>\n"
                "<tr><td>日 15:00</td><td>まちかど散歩</td></tr>\n</table>\n"
                "<p>リクエストやお便りは掲示板の<a href=\"" +
                    board + "kunedo/\">クネ熱</a>でも受け付けています。</p>\n",
                "#fff8ee");
  } else if (path == "/show/" || path == "/show/index.htm") {
    page = Page(
        "ぴよけら",
        "<h1>ぴよけら</h1>\n<p>毎週土曜の夕方にお送りしているトーク番組です。</p>\n"
        "<h3>トップメニュー</h3>\n<ul>\n"
        "<li><a href=\"" +
            sites +
            "show/livecam.htm\">スタジオのライブカム</a></li>\n"
            "<li><a href=\"" +
            sites +
            "system/mrcamlink/index.cgi?action=listview&amp;cate=8_2\">ライブカメラ一覧</a></li>\n"
            "<li><a href=\"" +
            board +
            "\">掲示板 Vorez Odedo</a></li>\n"
            "<li><a href=\"" +
            sites +
            "radio/\">ウェブラジオ ぬぺろ</a></li>\n</ul>\n"
            "<p>次回は出演者のみなさんと秋の味覚について語ります。お楽しみに。</p>\n",
        "#fffbe6");
  } else if (path == "/show/livecam.htm") {
    // The live-camera page has two fixed bodies, chosen by camera_on when the page is built.
    page = Page("スタジオのライブカム",
                context.camera_on
                    ? "<h2>スタジオのライブカム</h2>\n<p><b>ただいま放送中です。</b></p>\n"
                      "<p>映像は一分ごとに更新されます。</p>\n"
                    : "<h2>スタジオのライブカム</h2>\n<p>ただいま放送を休止しています。"
                      "放送時間になるまでお待ちください。</p>\n");
  } else if (path == "/system/mrcamlink/index.cgi") {
    // cate is only read here; every other path ignores it.
    page = Page("ライブカメラ一覧", CameraDirectory(cate, context));
  } else if (path == "/") {
    // The root page's links are relative and resolve against the address that served the page,
    // except for the board link, which is absolute.
    page = Page("のばる 関連サイト",
                "<h2>のばる 関連サイト</h2>\n<ul>\n"
                "<li><a href=\"help/index.htm\">のばるの使い方</a></li>\n"
                "<li><a href=\"searchhelp/search.htm\">書き込みの検索</a></li>\n"
                "<li><a href=\"show/\">ぴよけら</a></li>\n<li><a href=\"radio/\">ぬぺろ</a></li>\n"
                "<li><a href=\"" +
                    board + "\">掲示板 Vorez Odedo</a></li>\n</ul>\n");
  } else {
    // On false, page is left as it was.
    return false;
  }
  return true;
}

}  // namespace nobaru::local_board
