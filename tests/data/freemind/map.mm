<map version="1.0.1">
<!-- FreeMind writes its texts in TEXT, or as HTML in TEXT or in richcontent children -->
<node TEXT="Root &amp; centre" ID="ID_1">
<node TEXT="Line one&#xa;line two" LINK="http://example.com/a?b=1&amp;c=2" POSITION="right"/>
<node LINK="only a link"/>
<node ID="ID_rich" FOLDED="true">
<richcontent TYPE="NODE"><html>&#13;
  <head><title>not shown</title></head>
  <body>
    <p>
      Favor <b>composition</b>&#xa0;over
    </p>
    <p>inheritance</p>
  </body>
</html></richcontent>
<richcontent TYPE="NOTE"><html><body><p>A note</p><p>second &lt;para&gt;<br/>third</p></body></html></richcontent>
<icon BUILTIN="full-1"/>
<node TEXT="deep"/>
</node>
<node TEXT="&lt;html&gt;&lt;head&gt;&lt;/head&gt;&lt;body&gt;&lt;p align=&quot;center&quot;&gt;Old &amp;amp; rich&lt;br&gt;text &lt;small&gt;small&lt;/small&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;"/>
<Node TEXT="spelled differently: skipped"/>
<node TEXT="&#xdc;n&#xef;c&#xf6;d&#xe9; &#x4e2d;&#x6587;"/>
</node>
<node TEXT="Second root"/>
</map>
