import "../panel.css";
import { mountPage } from "../lib/page.jsx";
import { WheelRoot } from "../wheel/WheelPage.jsx";

mountPage(<WheelRoot />);
