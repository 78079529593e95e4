<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_TW">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>關於 Volmar Bivane</source>
        <translation>About Volmar Bivane</translation>
    </message>
    <message>
        <source>Volmar Bivane Version %1</source>
        <translation>Volmar Bivane Version %1</translation>
    </message>
    <message>
        <source>%1 出品</source>
        <translation>Made by %1</translation>
    </message>
    <message>
        <source>版權所有 © %1</source>
        <translation>Copyright © %1</translation>
    </message>
    <message>
        <source>首頁：</source>
        <translation>Home page:</translation>
    </message>
    <message>
        <source>回報問題：</source>
        <translation>Reporting bugs:</translation>
    </message>
</context>
<context>
    <name>CAddressComboBox</name>
    <message>
        <source>可攜式硬碟 (%1)</source>
        <translation>Removable Disk (%1)</translation>
    </message>
    <message>
        <source>光碟機 (%1)</source>
        <translation>Optical Drive (%1)</translation>
    </message>
    <message>
        <source>系統</source>
        <translation>System</translation>
    </message>
    <message>
        <source>本機磁碟</source>
        <translation>Local Disk</translation>
    </message>
</context>
<context>
    <name>CBivaneApp</name>
    <message>
        <source>Volmar Bivane</source>
        <translation>Volmar Bivane</translation>
    </message>
    <message>
        <source>通訊端初始化失敗</source>
        <translation>Socket initialization failed</translation>
    </message>
</context>
<context>
    <name>CCertificateDlg</name>
    <message>
        <source>憑證不是由受信任的憑證機構簽發（例如自我簽署的憑證）。</source>
        <translation>The certificate was not issued by a trusted certificate authority (it may be self-signed).</translation>
    </message>
    <message>
        <source>憑證不是發給這個伺服器名稱的。</source>
        <translation>The certificate was not issued for this server&apos;s name.</translation>
    </message>
    <message>
        <source>憑證不在有效期間內。</source>
        <translation>The certificate is not valid at this time.</translation>
    </message>
    <message>
        <source>警告：這個伺服器的憑證與您先前信任的不同！可能有人假冒這個伺服器，也可能是伺服器換了憑證。除非您確知原因，否則請拒絕。</source>
        <translation>Warning: this server&apos;s certificate differs from the one you trusted before! Someone may be impersonating the server, or the server may have changed its certificate. Reject it unless you know why.</translation>
    </message>
    <message>
        <source>伺服器憑證</source>
        <translation>Server certificate</translation>
    </message>
    <message>
        <source>無法確認伺服器 %1 的身分。</source>
        <translation>The identity of the server %1 cannot be confirmed.</translation>
    </message>
    <message>
        <source>主體：</source>
        <translation>Subject:</translation>
    </message>
    <message>
        <source>簽發者：</source>
        <translation>Issuer:</translation>
    </message>
    <message>
        <source>有效期間：</source>
        <translation>Valid:</translation>
    </message>
    <message>
        <source>%1 至 %2</source>
        <translation>%1 to %2</translation>
    </message>
    <message>
        <source>SHA-256 指紋：</source>
        <translation>SHA-256 fingerprint:</translation>
    </message>
    <message>
        <source>先前信任的指紋：</source>
        <translation>Fingerprint trusted before:</translation>
    </message>
    <message>
        <source>信任這一次(&amp;O)</source>
        <translation>Trust &amp;once</translation>
    </message>
    <message>
        <source>永遠信任(&amp;A)</source>
        <translation>Trust &amp;always</translation>
    </message>
    <message>
        <source>拒絕(&amp;R)</source>
        <translation>&amp;Reject</translation>
    </message>
</context>
<context>
    <name>CColorListBox</name>
    <message>
        <source>複製(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
</context>
<context>
    <name>CCopyDlg</name>
    <message>
        <source>複製</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>複製(&amp;C)：</source>
        <translation>&amp;Copy:</translation>
    </message>
    <message>
        <source>到(&amp;T)：</source>
        <translation>&amp;To:</translation>
    </message>
    <message>
        <source>包含子資料夾(&amp;I)</source>
        <translation>&amp;Include subfolders</translation>
    </message>
</context>
<context>
    <name>CCustomizableToolBar</name>
    <message>
        <source>工具列</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>自訂...</source>
        <translation>Customize...</translation>
    </message>
    <message>
        <source>顯示文字標籤</source>
        <translation>Show Text Labels</translation>
    </message>
    <message>
        <source>大圖示</source>
        <translation>Large Icons</translation>
    </message>
    <message>
        <source>回復預設值</source>
        <translation>Restore Defaults</translation>
    </message>
</context>
<context>
    <name>CCustomizeToolbarDlg</name>
    <message>
        <source>新增(&amp;A) -&gt;</source>
        <translation>&amp;Add -&gt;</translation>
    </message>
    <message>
        <source>&lt;- 移除(&amp;R)</source>
        <translation>&lt;- &amp;Remove</translation>
    </message>
    <message>
        <source>上移(&amp;U)</source>
        <translation>Move &amp;Up</translation>
    </message>
    <message>
        <source>下移(&amp;D)</source>
        <translation>Move &amp;Down</translation>
    </message>
    <message>
        <source>自訂工具列</source>
        <translation>Customize Toolbar</translation>
    </message>
    <message>
        <source>可用的工具列按鈕(&amp;V)：</source>
        <translation>A&amp;vailable toolbar buttons:</translation>
    </message>
    <message>
        <source>目前的工具列按鈕(&amp;T)：</source>
        <translation>Curren&amp;t toolbar buttons:</translation>
    </message>
    <message>
        <source>分隔線</source>
        <translation>Separator</translation>
    </message>
</context>
<context>
    <name>CDesktopOpener</name>
    <message>
        <source>沒有可以開啟 &apos;%1&apos; 的程式。</source>
        <translation>No program is set to open &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>請在桌面的設定中為這類檔案選擇程式。</source>
        <translation>Choose a program for files of this type in the settings of your desktop.</translation>
    </message>
</context>
<context>
    <name>CDeleteQuestion</name>
    <message>
        <source>您確定要永久刪除「%1」嗎？</source>
        <translation>Are you sure you want to delete “%1” for good?</translation>
    </message>
    <message>
        <source>您確定要永久刪除這 %1 個項目嗎？</source>
        <translation>Are you sure you want to delete these %1 items for good?</translation>
    </message>
    <message>
        <source>檔案刪除確認</source>
        <translation>Confirm File Delete</translation>
    </message>
</context>
<context>
    <name>CFileView</name>
    <message>
        <source>名稱</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>類型</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>修改日期</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>[上層目錄]</source>
        <translation>[Parent folder]</translation>
    </message>
    <message>
        <source>[子目錄]</source>
        <translation>[Folder]</translation>
    </message>
    <message>
        <source>資料夾</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>選擇檔案</source>
        <translation>Select Files</translation>
    </message>
    <message>
        <source>過濾條件(&amp;F)：</source>
        <translation>&amp;Filter:</translation>
    </message>
    <message>
        <source>大圖示(&amp;G)</source>
        <translation>Lar&amp;ge Icons</translation>
    </message>
    <message>
        <source>小圖示(&amp;M)</source>
        <translation>S&amp;mall Icons</translation>
    </message>
    <message>
        <source>清單(&amp;L)</source>
        <translation>&amp;List</translation>
    </message>
    <message>
        <source>詳細資料(&amp;D)</source>
        <translation>&amp;Details</translation>
    </message>
</context>
<context>
    <name>CFilterSheet</name>
    <message>
        <source>檔案名稱</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>包含(&amp;I)：</source>
        <translation>&amp;Include:</translation>
    </message>
    <message>
        <source>不包含(&amp;E)：</source>
        <translation>&amp;Exclude:</translation>
    </message>
    <message>
        <source>屬性</source>
        <translation>Attributes</translation>
    </message>
    <message>
        <source>隱藏(&amp;H)</source>
        <translation>&amp;Hidden</translation>
    </message>
    <message>
        <source>系統檔(&amp;S)</source>
        <translation>&amp;System</translation>
    </message>
    <message>
        <source>唯讀(&amp;R)</source>
        <translation>&amp;Read-only</translation>
    </message>
    <message>
        <source>封存(&amp;A)</source>
        <translation>&amp;Archive</translation>
    </message>
    <message>
        <source>資料夾(&amp;D)</source>
        <translation>Fol&amp;ders</translation>
    </message>
    <message>
        <source>無(&amp;N)</source>
        <translation>&amp;None</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>使用日期過濾</source>
        <translation>Use date filter</translation>
    </message>
    <message>
        <source>自(&amp;A)：</source>
        <translation>Fro&amp;m:</translation>
    </message>
    <message>
        <source>到(&amp;B)：</source>
        <translation>&amp;To:</translation>
    </message>
    <message>
        <source>檔案大小</source>
        <translation>File size</translation>
    </message>
    <message>
        <source>大於(&amp;V)：</source>
        <translation>&amp;Greater than:</translation>
    </message>
    <message>
        <source>小於(&amp;L)：</source>
        <translation>&amp;Less than:</translation>
    </message>
    <message>
        <source>過濾條件設定</source>
        <translation>Filter settings</translation>
    </message>
    <message>
        <source>名稱與屬性過濾</source>
        <translation>Name and attribute filter</translation>
    </message>
    <message>
        <source>日期與檔案大小過濾</source>
        <translation>Date and file size filter</translation>
    </message>
    <message>
        <source> KB</source>
        <translation> KB</translation>
    </message>
</context>
<context>
    <name>CFindFilesDlg</name>
    <message>
        <source>包含子資料夾(&amp;S)</source>
        <translation>Include &amp;subfolders</translation>
    </message>
    <message>
        <source>開始搜尋(&amp;F)</source>
        <translation>&amp;Find Now</translation>
    </message>
    <message>
        <source>停止(&amp;P)</source>
        <translation>Sto&amp;p</translation>
    </message>
    <message>
        <source>開啟(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>開啟所在資料夾(&amp;F)</source>
        <translation>Open Containing &amp;Folder</translation>
    </message>
    <message>
        <source>尋找檔案</source>
        <translation>Find Files</translation>
    </message>
    <message>
        <source>以分號分隔的名稱樣式，例如 *.txt;*.log</source>
        <translation>Name patterns separated by semicolons, for example *.txt;*.log</translation>
    </message>
    <message>
        <source>名稱(&amp;N)：</source>
        <translation>&amp;Named:</translation>
    </message>
    <message>
        <source>搜尋位置(&amp;L)：</source>
        <translation>&amp;Look in:</translation>
    </message>
    <message>
        <source>瀏覽(&amp;B)...</source>
        <translation>&amp;Browse...</translation>
    </message>
    <message>
        <source>無法搜尋 %1：%2</source>
        <translation>Cannot search %1: %2</translation>
    </message>
    <message>
        <source>找到 %1 個檔案</source>
        <translation>%1 file(s) found</translation>
    </message>
    <message>
        <source>，%1 個資料夾無法讀取</source>
        <translation>, %1 folder(s) could not be read</translation>
    </message>
    <message>
        <source>無法讀取 %1：%2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>（已停止）</source>
        <translation> (stopped)</translation>
    </message>
</context>
<context>
    <name>CFtpPage</name>
    <message>
        <source>使用被動模式(PASV)</source>
        <translation>Use passive mode (PASV)</translation>
    </message>
    <message>
        <source>離線後關閉 FTP 檔案檢視</source>
        <translation>Close the FTP file view after disconnecting</translation>
    </message>
    <message>
        <source>匿名存取</source>
        <translation>Anonymous access</translation>
    </message>
    <message>
        <source>Email:</source>
        <translation>Email:</translation>
    </message>
    <message>
        <source>ㄧ般</source>
        <translation>General</translation>
    </message>
    <message>
        <source>傳輸後核對檔案（總和檢查碼或大小）</source>
        <translation>Verify each copied file (checksum or size)</translation>
    </message>
    <message>
        <source>複製的檔案保留原檔的修改時間</source>
        <translation>Copied files keep their source&apos;s modification time</translation>
    </message>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>不送出</source>
        <translation>never</translation>
    </message>
    <message>
        <source>閒置的連線每隔多久送出 NOOP：</source>
        <translation>Send NOOP on an idle login every:</translation>
    </message>
    <message>
        <source>等待伺服器處理完畢的回應（傳輸結束、檢查碼、密碼）最多：</source>
        <translation>Wait for replies that come when the server has done its work (end of a transfer, checksum, password) up to:</translation>
    </message>
    <message>
        <source>傳輸</source>
        <translation>Transfers</translation>
    </message>
    <message>
        <source>不限</source>
        <translation>no limit</translation>
    </message>
    <message>
        <source>同時進行的傳輸工作：</source>
        <translation>Transfer jobs at once:</translation>
    </message>
</context>
<context>
    <name>CFtpPropertyPage</name>
    <message>
        <source>類型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>位置：</source>
        <translation>Location:</translation>
    </message>
    <message>
        <source>大小：</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>修改日期：</source>
        <translation>Modified:</translation>
    </message>
    <message>
        <source>權限：</source>
        <translation>Permissions:</translation>
    </message>
    <message>
        <source>讀取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>寫入</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>執行</source>
        <translation>Execute</translation>
    </message>
    <message>
        <source>擁有者</source>
        <translation>Owner</translation>
    </message>
    <message>
        <source>群組</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>使用者</source>
        <translation>Users</translation>
    </message>
    <message>
        <source>伺服器不支援檔案權限變更</source>
        <translation>The server does not support changing file permissions</translation>
    </message>
</context>
<context>
    <name>CFtpView</name>
    <message>
        <source>連線到： %1...</source>
        <translation>Connecting to: %1...</translation>
    </message>
    <message>
        <source>正在中斷連線...</source>
        <translation>Disconnecting...</translation>
    </message>
    <message>
        <source>正在讀取 %1...</source>
        <translation>Reading %1...</translation>
    </message>
    <message>
        <source>已中斷連線</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source>系統記憶體不足</source>
        <translation>Out of system memory</translation>
    </message>
    <message>
        <source>找不到檢視程式</source>
        <translation>No program was found to view the file</translation>
    </message>
    <message>
        <source>執行檢視程式發生問題</source>
        <translation>A problem occurred while starting the viewer</translation>
    </message>
    <message>
        <source>程式錯誤</source>
        <translation>Program error</translation>
    </message>
    <message>
        <source>瀏覽(&amp;E)</source>
        <translation>&amp;Explore</translation>
    </message>
    <message>
        <source>複製(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>重新命名/搬移(&amp;R)</source>
        <translation>&amp;Rename/Move</translation>
    </message>
    <message>
        <source>刪除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>編輯(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>新增資料夾(&amp;F)</source>
        <translation>New &amp;Folder</translation>
    </message>
    <message>
        <source>內容(&amp;P)</source>
        <translation>&amp;Properties</translation>
    </message>
    <message>
        <source>%1 個檔案、 %2 資料夾</source>
        <translation>%1 files, %2 folders</translation>
    </message>
    <message>
        <source>%1 (%2 位元組)</source>
        <translation>%1 (%2 bytes)</translation>
    </message>
    <message>
        <source>拒絕不安全的名稱：%1</source>
        <translation>Refused an unsafe name: %1</translation>
    </message>
    <message>
        <source>檔案已修改，要上傳回伺服器嗎？</source>
        <translation>The file was changed. Upload it back to the server?</translation>
    </message>
    <message>
        <source>檢視(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
</context>
<context>
    <name>CGeneralPage</name>
    <message>
        <source>切換視窗時保留項目選取狀態</source>
        <translation>Keep the items&apos; selection when switching panes</translation>
    </message>
    <message>
        <source>複製(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>刪除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>結束程式(&amp;X)</source>
        <translation>E&amp;xit the program</translation>
    </message>
    <message>
        <source>重新命名/搬移(&amp;R)</source>
        <translation>&amp;Rename/move</translation>
    </message>
    <message>
        <source>群組選取對象包括資料夾</source>
        <translation>Group selection includes folders</translation>
    </message>
    <message>
        <source>確認訊息</source>
        <translation>Confirmation messages</translation>
    </message>
    <message>
        <source>工作視窗</source>
        <translation>Working panes</translation>
    </message>
    <message>
        <source>依照系統設定</source>
        <translation>Follow the system</translation>
    </message>
    <message>
        <source>中文（繁體）</source>
        <translation>中文（繁體）</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>介面語言：</source>
        <translation>Interface language:</translation>
    </message>
    <message>
        <source>下次啟動程式時生效</source>
        <translation>Takes effect at the next start</translation>
    </message>
</context>
<context>
    <name>CLocalOperationRunner</name>
    <message>
        <source>無法開始檔案作業。</source>
        <translation>The file operation could not be started.</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>……以及其他 %1 個項目</source>
        <translation>…and %1 more items</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>開啟所在資料夾</source>
        <translation>Open Containing Folder</translation>
    </message>
    <message>
        <source>兩邊都已登入 FTP 伺服器。要在哪一邊顯示 %1？</source>
        <translation>Both sides are logged in to FTP servers. Which side shall show %1?</translation>
    </message>
    <message>
        <source>顯示資料夾的那一邊會結束它的登入。
左邊：%1
右邊：%2</source>
        <translation>The side that shows the folder ends its login.
Left: %1
Right: %2</translation>
    </message>
    <message>
        <source>左邊(&amp;L)</source>
        <translation>&amp;Left</translation>
    </message>
    <message>
        <source>右邊(&amp;R)</source>
        <translation>&amp;Right</translation>
    </message>
    <message>
        <source>Volmar Bivane</source>
        <translation>Volmar Bivane</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>選取左側 FTP 站台</source>
        <translation>Select the Left FTP Site</translation>
    </message>
    <message>
        <source>選取右側 FTP 站台</source>
        <translation>Select the Right FTP Site</translation>
    </message>
    <message>
        <source>網址(&amp;D)：</source>
        <translation>A&amp;ddress:</translation>
    </message>
    <message>
        <source>大圖示(&amp;G)</source>
        <translation>Lar&amp;ge Icons</translation>
    </message>
    <message>
        <source>小圖示(&amp;M)</source>
        <translation>S&amp;mall Icons</translation>
    </message>
    <message>
        <source>清單(&amp;L)</source>
        <translation>&amp;List</translation>
    </message>
    <message>
        <source>詳細資料(&amp;D)</source>
        <translation>&amp;Details</translation>
    </message>
    <message>
        <source>以大圖示顯示
大圖示</source>
        <translation>Show as large icons
Large Icons</translation>
    </message>
    <message>
        <source>以小圖示顯示
小圖示</source>
        <translation>Show as small icons
Small Icons</translation>
    </message>
    <message>
        <source>顯示檔案清單
清單</source>
        <translation>Show a list of the files
List</translation>
    </message>
    <message>
        <source>顯示檔案詳細資料
詳細資料</source>
        <translation>Show the details of the files
Details</translation>
    </message>
    <message>
        <source>排列圖示依(&amp;I)</source>
        <translation>Arrange &amp;Icons By</translation>
    </message>
    <message>
        <source>名稱(&amp;N)</source>
        <translation>&amp;Name</translation>
    </message>
    <message>
        <source>大小(&amp;S)</source>
        <translation>&amp;Size</translation>
    </message>
    <message>
        <source>類型(&amp;T)</source>
        <translation>&amp;Type</translation>
    </message>
    <message>
        <source>日期(&amp;D)</source>
        <translation>&amp;Date</translation>
    </message>
    <message>
        <source>依名稱排序</source>
        <translation>Sort by name</translation>
    </message>
    <message>
        <source>重新整理(&amp;R)	Ctrl+R</source>
        <translation>&amp;Refresh	Ctrl+R</translation>
    </message>
    <message>
        <source>重新整理
重新整理</source>
        <translation>Refresh
Refresh</translation>
    </message>
    <message>
        <source>過濾(&amp;L)...</source>
        <translation>Fi&amp;lter...</translation>
    </message>
    <message>
        <source>FTP站台(&amp;F)</source>
        <translation>&amp;FTP Site</translation>
    </message>
    <message>
        <source>連線(&amp;C)...	Ctrl+F1</source>
        <translation>&amp;Connect...	Ctrl+F1</translation>
    </message>
    <message>
        <source>連線(&amp;C)...	Ctrl+F2</source>
        <translation>&amp;Connect...	Ctrl+F2</translation>
    </message>
    <message>
        <source>中斷連線(&amp;O)</source>
        <translation>Disc&amp;onnect</translation>
    </message>
    <message>
        <source>即時訊息視窗(&amp;W)</source>
        <translation>Live Message &amp;Window</translation>
    </message>
    <message>
        <source>顯示或隱藏FTP即時訊息視窗
即時訊息視窗</source>
        <translation>Show or hide the FTP live message window
Live Messages</translation>
    </message>
    <message>
        <source>左視窗(&amp;L)</source>
        <translation>&amp;Left</translation>
    </message>
    <message>
        <source>檔案(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>檢視(&amp;V)	F3</source>
        <translation>&amp;View	F3</translation>
    </message>
    <message>
        <source>編輯(&amp;E)	F4</source>
        <translation>&amp;Edit	F4</translation>
    </message>
    <message>
        <source>複製	F5</source>
        <translation>Copy	F5</translation>
    </message>
    <message>
        <source>複製到
複製到</source>
        <translation>Copy to
Copy To</translation>
    </message>
    <message>
        <source>重新命名/搬移	F6</source>
        <translation>Rename/Move	F6</translation>
    </message>
    <message>
        <source>搬移到
搬移到</source>
        <translation>Move to
Move To</translation>
    </message>
    <message>
        <source>新增資料夾	F7</source>
        <translation>New Folder	F7</translation>
    </message>
    <message>
        <source>永久刪除	F8</source>
        <translation>Delete Permanently	F8</translation>
    </message>
    <message>
        <source>永久刪除選取的項目
永久刪除</source>
        <translation>Delete the selected items permanently
Delete Permanently</translation>
    </message>
    <message>
        <source>內容(&amp;P)	Alt+Enter</source>
        <translation>&amp;Properties	Alt+Enter</translation>
    </message>
    <message>
        <source>顯示選取項目的屬性內容
內容</source>
        <translation>Show the properties of the selected item
Properties</translation>
    </message>
    <message>
        <source>結束程式(&amp;X)	F10</source>
        <translation>E&amp;xit	F10</translation>
    </message>
    <message>
        <source>結束應用程式
結束程式</source>
        <translation>Quit the application
Exit</translation>
    </message>
    <message>
        <source>指令(&amp;C)</source>
        <translation>&amp;Commands</translation>
    </message>
    <message>
        <source>群組選取	Numpad +</source>
        <translation>Select Group	Numpad +</translation>
    </message>
    <message>
        <source>取消群組選取	Numpad -</source>
        <translation>Unselect Group	Numpad -</translation>
    </message>
    <message>
        <source>反向選取	Numpad *</source>
        <translation>Invert Selection	Numpad *</translation>
    </message>
    <message>
        <source>左右視窗對調(&amp;W)	Ctrl+U</source>
        <translation>S&amp;wap Left and Right	Ctrl+U</translation>
    </message>
    <message>
        <source>比較資料夾(&amp;C)</source>
        <translation>&amp;Compare Folders</translation>
    </message>
    <message>
        <source>設定(&amp;S)...</source>
        <translation>&amp;Settings...</translation>
    </message>
    <message>
        <source>檢視(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>磁碟機 / 網址(&amp;D)</source>
        <translation>&amp;Drive / Address</translation>
    </message>
    <message>
        <source>顯示或隱藏磁碟位置
磁碟位置</source>
        <translation>Show or hide the drive location
Drive Location</translation>
    </message>
    <message>
        <source>工具列(&amp;T)</source>
        <translation>&amp;Toolbar</translation>
    </message>
    <message>
        <source>顯示或隱藏工具列
工具列</source>
        <translation>Show or hide the toolbar
Toolbar</translation>
    </message>
    <message>
        <source>標題列(&amp;L)</source>
        <translation>Tit&amp;le Bars</translation>
    </message>
    <message>
        <source>顯示或隱藏標題列
標題列</source>
        <translation>Show or hide the title bars
Title Bars</translation>
    </message>
    <message>
        <source>狀態列(&amp;S)</source>
        <translation>&amp;Status Bar</translation>
    </message>
    <message>
        <source>顯示或隱藏狀態列
狀態列</source>
        <translation>Show or hide the status bar
Status Bar</translation>
    </message>
    <message>
        <source>說明(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>操作手冊(&amp;H)</source>
        <translation>&amp;Manual</translation>
    </message>
    <message>
        <source>關於(&amp;A)...</source>
        <translation>&amp;About...</translation>
    </message>
    <message>
        <source>顯示應用程式相關資訊、版本、與版權宣告
關於</source>
        <translation>Show the program&apos;s information, version and copyright
About</translation>
    </message>
    <message>
        <source>右視窗(&amp;R)</source>
        <translation>&amp;Right</translation>
    </message>
    <message>
        <source>重新整理</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>上一層</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>往上一層
上一層</source>
        <translation>Go up one level
Up</translation>
    </message>
    <message>
        <source>刪除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>刪除選取的項目
刪除</source>
        <translation>Delete the selected items
Delete</translation>
    </message>
    <message>
        <source>檢視</source>
        <translation>View</translation>
    </message>
    <message>
        <source>變更項目檢視的方式
檢視</source>
        <translation>Change how the items are shown
View</translation>
    </message>
    <message>
        <source>左右視窗對調
對調</source>
        <translation>Swap the left and right panes
Swap</translation>
    </message>
    <message>
        <source>比較兩側的資料夾
比較</source>
        <translation>Compare the folders of both sides
Compare</translation>
    </message>
    <message>
        <source>選取左側視窗磁碟機位置</source>
        <translation>Choose the Drive for the Left Window</translation>
    </message>
    <message>
        <source>選取右側視窗磁碟機位置</source>
        <translation>Choose the Drive for the Right Window</translation>
    </message>
    <message>
        <source>FTP 連線</source>
        <translation>FTP Connection</translation>
    </message>
    <message>
        <source>無法連線至 FTP 伺服器</source>
        <translation>Cannot connect to the FTP server</translation>
    </message>
    <message>
        <source>與 FTP 伺服器的連線已中斷</source>
        <translation>The connection to the FTP server was lost</translation>
    </message>
    <message>
        <source>您確定要結束程式嗎？</source>
        <translation>Are you sure you want to exit?</translation>
    </message>
    <message>
        <source>仍有 %1 個傳輸工作進行中</source>
        <translation>%1 transfers are still running</translation>
    </message>
    <message>
        <source>搜尋檔案(&amp;F)...	Ctrl+F</source>
        <translation>&amp;Find Files...	Ctrl+F</translation>
    </message>
    <message>
        <source>搜尋檔案
搜尋</source>
        <translation>Find files below the folder
Find</translation>
    </message>
    <message>
        <source>磁碟機(&amp;V)...	Alt+F1</source>
        <translation>Dri&amp;ve...	Alt+F1</translation>
    </message>
    <message>
        <source>磁碟機(&amp;V)...	Alt+F2</source>
        <translation>Dri&amp;ve...	Alt+F2</translation>
    </message>
    <message>
        <source>傳輸清單</source>
        <translation>Transfers</translation>
    </message>
    <message>
        <source>傳輸清單(&amp;R)</source>
        <translation>T&amp;ransfers</translation>
    </message>
    <message>
        <source>顯示或隱藏所有傳輸工作的清單
傳輸清單</source>
        <translation>Show or hide the list of every transfer
Transfers</translation>
    </message>
</context>
<context>
    <name>CMoveDlg</name>
    <message>
        <source>重新命名/搬移</source>
        <translation>Rename/Move</translation>
    </message>
    <message>
        <source>重新命名/搬移(&amp;R)：</source>
        <translation>&amp;Rename/move:</translation>
    </message>
    <message>
        <source>到(&amp;O)：</source>
        <translation>T&amp;o:</translation>
    </message>
    <message>
        <source>包含子資料夾(&amp;S)</source>
        <translation>Include &amp;subfolders</translation>
    </message>
</context>
<context>
    <name>CNewFolderDlg</name>
    <message>
        <source>新增資料夾</source>
        <translation>New Folder</translation>
    </message>
    <message>
        <source>資料夾(&amp;F)：</source>
        <translation>&amp;Folder:</translation>
    </message>
</context>
<context>
    <name>COptionsSheet</name>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>ㄧ般</source>
        <translation>General</translation>
    </message>
    <message>
        <source>FTP 連線</source>
        <translation>FTP connection</translation>
    </message>
    <message>
        <source>設定無法寫入，這些變更只在這次執行中有效。</source>
        <translation>The settings could not be written; the changes hold for this run only.</translation>
    </message>
</context>
<context>
    <name>CProgressDlg</name>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>已完成 %1 / %2</source>
        <translation>%1 of %2 done</translation>
    </message>
    <message>
        <source>%1，%2/秒</source>
        <translation>%1, %2/s</translation>
    </message>
</context>
<context>
    <name>CPropertiesDlg</name>
    <message>
        <source>%1 (%2 位元組)</source>
        <translation>%1 (%2 bytes)</translation>
    </message>
    <message>
        <source>%1 個檔案、 %2 個資料夾</source>
        <translation>%1 files, %2 folders</translation>
    </message>
    <message>
        <source>你可以讀取和寫入</source>
        <translation>You can read and write</translation>
    </message>
    <message>
        <source>你只能讀取</source>
        <translation>You can only read</translation>
    </message>
    <message>
        <source>你只能寫入</source>
        <translation>You can only write</translation>
    </message>
    <message>
        <source>你不能讀取也不能寫入</source>
        <translation>You can neither read nor write</translation>
    </message>
    <message>
        <source>位置：</source>
        <translation>Location:</translation>
    </message>
    <message>
        <source>符號連結</source>
        <translation>Symbolic link</translation>
    </message>
    <message>
        <source>資料夾</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>類型：</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>目標：</source>
        <translation>Target:</translation>
    </message>
    <message>
        <source>%1（不存在）</source>
        <translation>%1 (does not exist)</translation>
    </message>
    <message>
        <source>大小：</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>計算中…</source>
        <translation>Counting…</translation>
    </message>
    <message>
        <source>包含：</source>
        <translation>Contains:</translation>
    </message>
    <message>
        <source>修改日期：</source>
        <translation>Modified:</translation>
    </message>
    <message>
        <source>權限：</source>
        <translation>Permissions:</translation>
    </message>
    <message>
        <source>%1，擁有者 %2，群組 %3</source>
        <translation>%1, owner %2, group %3</translation>
    </message>
    <message>
        <source>存取：</source>
        <translation>Access:</translation>
    </message>
    <message>
        <source>%1（計算中…）</source>
        <translation>%1 (counting…)</translation>
    </message>
    <message>
        <source>%1（部分資料夾無法讀取）</source>
        <translation>%1 (some folders could not be read)</translation>
    </message>
</context>
<context>
    <name>CPropertiesForm</name>
    <message>
        <source>%1 內容</source>
        <translation>%1 Properties</translation>
    </message>
</context>
<context>
    <name>CReplaceDlg</name>
    <message>
        <source>檔案取代確認</source>
        <translation>Confirm File Replace</translation>
    </message>
    <message>
        <source>您要將檔案</source>
        <translation>Would you like to replace the existing file</translation>
    </message>
    <message>
        <source>換成這一個嗎？</source>
        <translation>with this one?</translation>
    </message>
    <message>
        <source>資料夾已存在同名檔案 &apos;%1&apos;</source>
        <translation>This folder already contains a file named &apos;%1&apos;.</translation>
    </message>
</context>
<context>
    <name>CSelectDriveDlg</name>
    <message>
        <source>選擇磁碟機</source>
        <translation>Select Drive</translation>
    </message>
    <message>
        <source>選擇磁碟機(&amp;C)：</source>
        <translation>Select &amp;drive:</translation>
    </message>
</context>
<context>
    <name>CShellView</name>
    <message>
        <source>開啟(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>編輯(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>重新命名(&amp;M)</source>
        <translation>Rena&amp;me</translation>
    </message>
    <message>
        <source>複製(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>剪下(&amp;T)</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>貼上(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>刪除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>新增資料夾(&amp;W)</source>
        <translation>Ne&amp;w Folder</translation>
    </message>
    <message>
        <source>內容(&amp;R)</source>
        <translation>P&amp;roperties</translation>
    </message>
    <message>
        <source>%1 個檔案、 %2 個資料夾</source>
        <translation>%1 files, %2 folders</translation>
    </message>
</context>
<context>
    <name>CSiteEditDlg</name>
    <message>
        <source>使用被動模式(PASV)</source>
        <translation>Use passive mode (PASV)</translation>
    </message>
    <message>
        <source>匿名存取(&amp;A)</source>
        <translation>&amp;Anonymous access</translation>
    </message>
    <message>
        <source>新增站台</source>
        <translation>Add Site</translation>
    </message>
    <message>
        <source>沒有可用的金鑰圈，密碼不會被儲存</source>
        <translation>No keyring is available; the password will not be stored</translation>
    </message>
    <message>
        <source>站台名稱(&amp;N)：</source>
        <translation>Site &amp;name:</translation>
    </message>
    <message>
        <source>主機位址(&amp;H)：</source>
        <translation>&amp;Host address:</translation>
    </message>
    <message>
        <source>通訊埠(O)：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>帳號(&amp;U)：</source>
        <translation>&amp;User:</translation>
    </message>
    <message>
        <source>密碼(&amp;W)：</source>
        <translation>Pass&amp;word:</translation>
    </message>
    <message>
        <source>預設路徑(&amp;F)：</source>
        <translation>Default &amp;folder:</translation>
    </message>
    <message>
        <source>通訊埠必須是 1 到 65535 之間的整數。</source>
        <translation>The port must be a whole number from 1 to 65535.</translation>
    </message>
    <message>
        <source>站台名稱不可空白。</source>
        <translation>The site name cannot be empty.</translation>
    </message>
    <message>
        <source>主機位址不可空白。</source>
        <translation>The host address cannot be empty.</translation>
    </message>
    <message>
        <source>一般 FTP（不加密）</source>
        <translation>Plain FTP (not encrypted)</translation>
    </message>
    <message>
        <source>伺服器提供時使用 TLS 加密</source>
        <translation>TLS encryption when the server offers it</translation>
    </message>
    <message>
        <source>必須使用 TLS 加密</source>
        <translation>TLS encryption required</translation>
    </message>
    <message>
        <source>隱含式 TLS（FTPS，通訊埠 990）</source>
        <translation>Implicit TLS (FTPS, port 990)</translation>
    </message>
    <message>
        <source>安全性(&amp;S)：</source>
        <translation>&amp;Security:</translation>
    </message>
    <message>
        <source>自動（UTF-8，否則 Big5）</source>
        <translation>Automatic (UTF-8, else Big5)</translation>
    </message>
    <message>
        <source>Big5（繁體中文）</source>
        <translation>Big5 (Traditional Chinese)</translation>
    </message>
    <message>
        <source>GBK（簡體中文）</source>
        <translation>GBK (Simplified Chinese)</translation>
    </message>
    <message>
        <source>Shift_JIS（日文）</source>
        <translation>Shift_JIS (Japanese)</translation>
    </message>
    <message>
        <source>Latin-1（西歐語文）</source>
        <translation>Latin-1 (Western European)</translation>
    </message>
    <message>
        <source>字元集(&amp;E)：</source>
        <translation>Charact&amp;er set:</translation>
    </message>
</context>
<context>
    <name>CSiteManagerDlg</name>
    <message>
        <source>FTP 站台管理</source>
        <translation>FTP Site Management</translation>
    </message>
    <message>
        <source>站台名稱</source>
        <translation>Site name</translation>
    </message>
    <message>
        <source>主機位址</source>
        <translation>Host address</translation>
    </message>
    <message>
        <source>新增(&amp;A)...</source>
        <translation>&amp;Add...</translation>
    </message>
    <message>
        <source>編輯(&amp;E)...</source>
        <translation>&amp;Edit...</translation>
    </message>
    <message>
        <source>刪除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>連線(&amp;C)</source>
        <translation>&amp;Connect</translation>
    </message>
    <message>
        <source>密碼無法存入金鑰圈。</source>
        <translation>The password could not be stored in the keyring.</translation>
    </message>
    <message>
        <source>編輯 FTP 站台</source>
        <translation>Edit FTP Site</translation>
    </message>
</context>
<context>
    <name>CSitePasswordDlg</name>
    <message>
        <source>輸入密碼</source>
        <translation>Enter Password</translation>
    </message>
    <message>
        <source>請輸入 %1 在站台「%2」的密碼：</source>
        <translation>Enter the password of %1 on the site “%2”:</translation>
    </message>
    <message>
        <source>在這次執行中記住密碼(&amp;R)</source>
        <translation>&amp;Remember the password for this run</translation>
    </message>
</context>
<context>
    <name>CTransferJobs</name>
    <message>
        <source>無法開始傳輸工作。</source>
        <translation>The transfer could not be started.</translation>
    </message>
    <message>
        <source>已取消，未曾開始</source>
        <translation>Cancelled before it started</translation>
    </message>
</context>
<context>
    <name>CTransferListModel</name>
    <message>
        <source>等待中</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>連線中</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>傳輸中</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>失敗</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>下載</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>上傳</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>伺服器間複製</source>
        <translation>Server to server</translation>
    </message>
    <message>
        <source>%1/秒</source>
        <translation>%1/s</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>來源</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>目的地</source>
        <translation>Target</translation>
    </message>
    <message>
        <source>狀態</source>
        <translation>State</translation>
    </message>
    <message>
        <source>檔案</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>剩餘時間</source>
        <translation>Time left</translation>
    </message>
    <message>
        <source>%1（%2 個項目）</source>
        <translation>%1 (%2 items)</translation>
    </message>
    <message>
        <source>搬移（下載）</source>
        <translation>Move (download)</translation>
    </message>
    <message>
        <source>搬移（上傳）</source>
        <translation>Move (upload)</translation>
    </message>
    <message>
        <source>伺服器間搬移</source>
        <translation>Server to server move</translation>
    </message>
</context>
<context>
    <name>CTransferListPanel</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>重試失敗的檔案</source>
        <translation>Retry failed files</translation>
    </message>
    <message>
        <source>開啟目的地資料夾</source>
        <translation>Open target folder</translation>
    </message>
    <message>
        <source>記錄...</source>
        <translation>Trace...</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>立即開始</source>
        <translation>Start now</translation>
    </message>
    <message>
        <source>清除已結束的</source>
        <translation>Clear finished</translation>
    </message>
    <message>
        <source>全部取消</source>
        <translation>Cancel all</translation>
    </message>
    <message>
        <source>傳輸記錄：%1</source>
        <translation>Transfer trace: %1</translation>
    </message>
</context>
<context>
    <name>ShellHelpers</name>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>檔案</source>
        <translation>File</translation>
    </message>
    <message>
        <source>選擇資料夾：</source>
        <translation>Select folder:</translation>
    </message>
    <message>
        <source>無法開啟 &apos;%1&apos;。</source>
        <translation>Cannot open &apos;%1&apos;.</translation>
    </message>
</context>
</TS>
